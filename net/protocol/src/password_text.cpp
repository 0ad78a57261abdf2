/*
 * Collects digits in 64 bits up to the first other character; a text without digits gives 0.
 */
#include <net/protocol/password_text.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>

DWORD PasswordTextNumber(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > INT32_MAX + std::int64_t(1)) break;  // already past the range either way
  }
  if (negative) value = -value;
  value = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
  // The sign survives as a bit pattern: "-1" gives 4294967295, while "3000000000" was clamped to
  // 2147483647.
  return static_cast<DWORD>(static_cast<std::int32_t>(value));
}
