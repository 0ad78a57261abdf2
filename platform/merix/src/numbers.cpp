#include <array>
#include <cwchar>
#include <filesystem>
#include <fstream>

#include <merix/numbers.h>
#include <win/path.h>

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "1.0.0.1"
#endif

namespace {

const std::array<DWORD, 256>& CrcTable() {
  static const auto table = [] {
    std::array<DWORD, 256> t{};
    for (DWORD i = 0; i < 256; ++i) {
      DWORD c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// Continues a CRC-32 whose value so far is crc (0 for none).
DWORD Crc32(DWORD crc, const unsigned char* bytes, size_t count) {
  const auto& table = CrcTable();
  crc = ~crc;
  for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace

DWORD AfxPasswordNumber(DWORD seed, const void* bytes, int count) {
  if (!bytes || count <= 0) return Crc32(seed, nullptr, 0);
  return Crc32(seed, static_cast<const unsigned char*>(bytes), static_cast<size_t>(count));
}

DWORD AfxGetFileValue(LPCWSTR path) {
  if (!path) return 0;
  std::ifstream in(PathToNative(path), std::ios::binary);
  if (!in) return 0;
  DWORD crc = 0;
  char chunk[65536];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
    crc = Crc32(crc, reinterpret_cast<const unsigned char*>(chunk), static_cast<size_t>(in.gcount()));
  return crc;
}

LPWSTR AfxGetFileVersion(LPCWSTR file, LPWSTR out) {
  if (!out) return out;
  out[0] = 0;
  std::error_code ec;
  if (file && std::filesystem::is_regular_file(PathToNative(file), ec)) std::wcscpy(out, L"" TOLVANE_VERSION);
  return out;
}
