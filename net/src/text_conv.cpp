
/*
 * Converts between wide text and the CP_ACP code page. The output is cleared before the input is
 * read, so text must not point into it.
 */
#include <net/text_conv.h>
#include <win/unicode.h>

bool WideToAnsi(const wchar_t* text, std::string& out) {
  out.clear();
  if (!text || !*text) return false;
  out = WideToCodePage(CP_ACP, text);
  return !out.empty();
}

bool AnsiToWide(const char* text, std::wstring& out) {
  out.clear();
  if (!text || !*text) return false;
  out = CodePageToWide(CP_ACP, text);
  return !out.empty();
}

std::string Ansi(const std::wstring& text) {
  std::string out;
  WideToAnsi(text.c_str(), out);
  return out;
}
