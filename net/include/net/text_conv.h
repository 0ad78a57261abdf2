// Text between wchar_t and 8-bit text in the ANSI code page (GBK).
// A character that GBK lacks becomes '?', as the Windows conversion does.
#pragma once

#include <string>

// false, with an empty result, for a null or empty text or a failed conversion.
bool WideToAnsi(const wchar_t* text, std::string& out);
bool AnsiToWide(const char* text, std::wstring& out);

// The text in the ANSI code page, empty when it cannot be converted.
std::string Ansi(const std::wstring& text);
