#include <zlib.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <vector>

#include <merix/numbers.h>
#include <win/path.h>

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "1.0.0.1"
#endif

namespace {

// Continues a CRC-32 whose value so far is crc (0 for none).
DWORD Crc32(DWORD crc, const unsigned char* bytes, size_t count) {
  if (count == 0) return crc;  // zlib's would give its start value for no bytes
  // zlib's takes a length of its own type: large spans go in parts.
  constexpr size_t kMostAtOnce = 1u << 30;
  while (count > kMostAtOnce) {
    crc = static_cast<DWORD>(crc32(crc, bytes, static_cast<uInt>(kMostAtOnce)));
    bytes += kMostAtOnce;
    count -= kMostAtOnce;
  }
  return static_cast<DWORD>(crc32(crc, bytes, static_cast<uInt>(count)));
}

}  // namespace

DWORD AfxPasswordNumber(DWORD seed, const void* bytes, int count) {
  if (!bytes || count <= 0) return Crc32(seed, nullptr, 0);
  return Crc32(seed, static_cast<const unsigned char*>(bytes), static_cast<size_t>(count));
}

DWORD AfxGetFileValue(LPCWSTR path) {
  return AfxGetFileValueWhile(path, [] { return true; });
}

DWORD AfxGetFileValueWhile(LPCWSTR path, const std::function<bool()>& keepReading) {
  if (!path) return 0;
  std::ifstream in(PathToNative(path), std::ios::binary);
  if (!in) return 0;
  DWORD crc = 0;
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    if (!keepReading()) return 0;
    crc = Crc32(crc, reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<size_t>(in.gcount()));
  }
  return crc;
}

LPWSTR AfxGetFileVersion(LPCWSTR file, LPWSTR out) {
  if (!out) return out;
  out[0] = 0;
  std::error_code ec;
  if (file && std::filesystem::is_regular_file(PathToNative(file), ec)) std::wcscpy(out, L"" TOLVANE_VERSION);
  return out;
}
