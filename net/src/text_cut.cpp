/*
 * Shortens text to a limit in characters, keeping limit - 1 and appending kCutMark. Byte text is
 * cut in wide form, so no multibyte character is split.
 */
#include <net/text_conv.h>
#include <net/text_cut.h>

std::wstring CutWithMark(const std::wstring& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  if (limit == 0) return std::wstring();
  return text.substr(0, limit - 1) + kCutMark;
}

std::string CutAnsiWithMark(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;  // never more characters than bytes
  std::wstring wide;
  AnsiToWide(text.c_str(), wide);
  if (wide.size() <= limit) return text;
  return Ansi(CutWithMark(wide, limit));
}
