/*
 * Converts paths between wide and UTF-8 text, turning backslashes into slashes only towards
 * native.
 */
#include <win/path.h>
#include <win/unicode.h>

std::string PathToNative(std::wstring_view path) {
  std::string native = WideToUtf8(path);
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

std::wstring PathFromNative(std::string_view path) { return Utf8ToWide(path); }
