/*
 * Converts between UTF-8 and wide text into a caller's buffer, whole or not at all, and writes
 * IPv4 addresses as text.
 */
#include <cstring>
#include <cwchar>

#include <merix/text.h>
#include <win/format.h>

namespace {

template <typename Char, typename Text>
Char* CopyWhole(const Text& converted, Char* out, int* size) {
  const size_t needed = converted.size() + 1;
  // For "abc" a missing or short buffer sets *size to 4, terminator included; success sets it to
  // 3.
  if (!out || *size < 0 || static_cast<size_t>(*size) < needed) {
    *size = static_cast<int>(needed);
    return nullptr;
  }
  std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
  out[converted.size()] = 0;
  *size = static_cast<int>(converted.size());
  return out;
}

}  // namespace

LPWSTR AfxUtf8ToWide(LPCSTR text, LPWSTR out, int* size) {
  if (!text || !size) return nullptr;
  return CopyWhole(Utf8ToWide(text), out, size);
}

LPSTR AfxWideToUtf8(LPCWSTR text, LPSTR out, int* size) {
  if (!text || !size) return nullptr;
  return CopyWhole(WideToUtf8(text), out, size);
}

LPWSTR AfxIpToText(DWORD ipv4, LPWSTR out, int size) {
  unsigned char octets[4];
  // Octets are taken in memory order, so network byte order prints correctly.
  std::memcpy(octets, &ipv4, 4);
  swprintf_s(out, static_cast<size_t>(size), L"%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
  return out;
}
