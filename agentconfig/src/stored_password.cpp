/*
 * Converts the database password between plain text and its stored hexadecimal form. Reading goes
 * from digits to bytes, counts the 16-bit units and deciphers them; writing enciphers and then
 * prints each byte as two digits. Both directions take the key from CipherKey and use
 * kCipherRounds, so a password stored under one key has to be read under the same one.
 */
#include "stored_password.h"

#include <merix/cipher.h>
#include <merix/config.h>
#include <win/unicode.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace agentconfig {
namespace {

constexpr int kStoredBytes = 1024;
constexpr int kPlainUnits = 1024;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::wstring CipherKey() {
  wchar_t key[64];
  AfxGetConfigString(L"dbbase", L"pwdkey", key, 64, kDefaultCipherKey);
  // A setting that is present but empty also gives the default key.
  return key[0] ? key : kDefaultCipherKey;
}

int HexToBytes(const std::string& text, unsigned char* out, int capacity) {
  int made = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    if (high < 0 || low < 0 || made >= capacity) return -1;
    // For example "4f" becomes 4 * 16 + 15 = 79.
    out[made++] = static_cast<unsigned char>(high * 16 + low);
  }
  return made;
}

std::wstring ReadStoredPassword(const std::wstring& stored) {
  std::vector<unsigned char> bytes(kStoredBytes, 0);
  // The count is not needed: the buffer starts zeroed, so the bytes after a bad digit stay zero
  // and end the scan below.
  HexToBytes(WideToCodePage(CP_ACP, stored), bytes.data(), kStoredBytes);
  int units = 0;
  while (units < kStoredBytes / 2 && (bytes[2 * units] || bytes[2 * units + 1])) ++units;
  const std::wstring key = CipherKey();
  std::vector<wchar_t> plain(kPlainUnits, 0);
  if (!AfxDecipher(bytes.data(), units, key.c_str(), static_cast<int>(key.size()), plain.data(), kPlainUnits,
                   kCipherRounds, 0))
    return L"";
  return plain.data();
}

bool MakeStoredPassword(const std::wstring& plain, std::wstring* stored) {
  unsigned char out[kCipherOutputUnits * 2];
  int units = kCipherOutputUnits;
  const std::wstring key = CipherKey();
  if (!AfxEncipher(plain.c_str(), static_cast<int>(plain.size()), key.c_str(), static_cast<int>(key.size()), out,
                   &units, kCipherRounds, 0))
    return false;
  // Cleared only after the cipher succeeded, so a failed call leaves the caller's string as it
  // was.
  stored->clear();
  for (int i = 0; i < units * 2; ++i) {
    wchar_t digits[3];
    std::swprintf(digits, 3, L"%02x", out[i]);
    *stored += digits;
  }
  return true;
}

}  // namespace agentconfig
