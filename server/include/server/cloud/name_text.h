#pragma once
#include <string>

#include <win/types.h>

namespace merix {

// Computer names and file names compare without regard to the letters' case.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b);
// The name as EqualsIgnoringCase compares it: two names are equal when these are.
std::wstring CaseFoldedName(std::wstring name);

// Names and MAC texts that go to the console stay within what its readers take.
constexpr size_t kListedTextMax = 18;

// The first max characters of a text, for fields whose readers are bounded.
std::wstring CutText(const std::wstring& text, size_t max);

// Bytes of a UTF-16 string field holding text: count, units, terminator.
DWORD WStrFieldSize(const std::wstring& text);

}  // namespace merix
