/*
 * Enciphers and deciphers texts with XTEA, one 8-byte block after another and each independent of
 * the rest. Text is handled as UTF-16 little-endian bytes, so the result does not depend on the
 * size of wchar_t or the machine's byte order. Both directions fold the key text into four words
 * and transform a private copy before they write to the caller's buffer. Key and rounds must be
 * the same both ways, since the output records neither; the last argument is ignored.
 */
#include <merix/cipher.h>
#include <win/unicode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kBlockBytes = 8;

using Key = std::array<uint32_t, 4>;

Key FoldKey(LPCWSTR key, int keyLength) {
  // Changing a start word changes every folded key, and texts enciphered before could no longer be
  // read.
  Key folded{0x6C616E65, 0x746F6C76, 0x6D657269, 0x78706173};
  const std::u16string units = WideToUtf16(std::wstring_view(key ? key : L"", key ? keyLength : 0));
  for (size_t i = 0; i < units.size(); ++i) {
    // Two units share a word, the even one in the low half: unit 5 goes to word 2 shifted by 16,
    // and unit 8 is back at word 0.
    uint32_t& word = folded[(i / 2) % 4];
    word = (word * 31) ^ (static_cast<uint32_t>(units[i]) << ((i % 2) * 16));
  }
  return folded;
}

uint32_t LoadLe(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void StoreLe(uint32_t v, BYTE* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

void EncipherBlock(BYTE* block, const Key& k, int rounds) {
  uint32_t v0 = LoadLe(block), v1 = LoadLe(block + 4), sum = 0;
  for (int i = 0; i < rounds; ++i) {
    // The first half picks its key word from sum before the step, the second from sum after it;
    // DecipherBlock depends on this order.
    v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
    sum += kDelta;
    v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
  }
  StoreLe(v0, block);
  StoreLe(v1, block + 4);
}

void DecipherBlock(BYTE* block, const Key& k, int rounds) {
  // Starts at the sum that EncipherBlock ends with, modulo 2^32, and undoes the two halves in
  // reverse order.
  uint32_t v0 = LoadLe(block), v1 = LoadLe(block + 4), sum = kDelta * static_cast<uint32_t>(rounds);
  for (int i = 0; i < rounds; ++i) {
    v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    sum -= kDelta;
    v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
  }
  StoreLe(v0, block);
  StoreLe(v1, block + 4);
}

}  // namespace

BOOL AfxEncipher(LPCWSTR text, int length, LPCWSTR key, int keyLength, BYTE* out, int* outUnits, int rounds, int) {
  if (!text || length < 0 || !out || !outUnits || rounds <= 0) return FALSE;
  const std::u16string units = WideToUtf16(std::wstring_view(text, length));
  // Rounds up to whole blocks: 5 units are 10 bytes, (10 + 7) / 8 * 8 = 16 bytes, so 8 units are
  // written.
  const size_t bytes = (units.size() * 2 + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
  if (bytes / 2 > static_cast<size_t>(*outUnits)) return FALSE;
  std::vector<BYTE> plain(bytes, 0);
  for (size_t i = 0; i < units.size(); ++i) {
    plain[2 * i] = static_cast<BYTE>(units[i]);
    plain[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
  }
  const Key k = FoldKey(key, keyLength);
  for (size_t at = 0; at < bytes; at += kBlockBytes) EncipherBlock(plain.data() + at, k, rounds);
  std::copy(plain.begin(), plain.end(), out);
  *outUnits = static_cast<int>(bytes / 2);
  return TRUE;
}

BOOL AfxDecipher(const BYTE* bytes, int units, LPCWSTR key, int keyLength, LPWSTR out, int capacity, int rounds, int) {
  if (!bytes || units < 0 || !out || capacity <= 0 || rounds <= 0) return FALSE;
  // Rounds down to whole blocks: of 7 units, 14 bytes, only the first 8 bytes are used.
  const size_t whole = static_cast<size_t>(units) * 2 / kBlockBytes * kBlockBytes;
  std::vector<BYTE> plain(bytes, bytes + whole);
  const Key k = FoldKey(key, keyLength);
  for (size_t at = 0; at < whole; at += kBlockBytes) DecipherBlock(plain.data() + at, k, rounds);
  std::u16string text;
  for (size_t i = 0; i + 1 < whole; i += 2) {
    const char16_t unit = static_cast<char16_t>(plain[i] | (plain[i + 1] << 8));
    // A zero unit is padding. A text of exactly 4 units fills its block without one and ends with
    // the loop.
    if (unit == 0) break;
    text.push_back(unit);
  }
  const std::wstring wide = Utf16ToWide(text);
  // A longer text is cut to leave room for the terminator, and the result is still TRUE.
  const size_t n = std::min(wide.size(), static_cast<size_t>(capacity - 1));
  std::wmemcpy(out, wide.data(), n);
  out[n] = 0;
  return TRUE;
}
