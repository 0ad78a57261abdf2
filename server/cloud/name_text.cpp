/*
 * Helpers for names and texts: comparison without regard to letter case, cutting to a maximum
 * length, and the size of a text field in a package.
 */
#include <server/cloud/name_text.h>

#include <cwctype>

#include <win/unicode.h>

namespace merix {

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

std::wstring CaseFoldedName(std::wstring name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

std::wstring CutText(const std::wstring& text, size_t max) { return text.size() > max ? text.substr(0, max) : text; }

// Length prefix, UTF-16 units and terminator: "PC01" takes 4 + 8 + 2 = 14 bytes.
DWORD WStrFieldSize(const std::wstring& text) { return 4 + 2 * static_cast<DWORD>(Utf16Length(text)) + 2; }

}  // namespace merix
