// Text conversions. Texts live as wchar_t (one code point per unit on Linux); they become
// UTF-16 units only where bytes leave the process, and UTF-8 or the ANSI code page (GBK)
// where narrow text is needed.
#pragma once

#include <string>
#include <string_view>

#include <win/types.h>

// Code pages of MultiByteToWideChar / WideCharToMultiByte. The ANSI code page is GBK (CP936).
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_GBK = 936;

// Win32 semantics: a length of -1 converts up to and including the terminating zero; a target
// size of 0 asks for the size needed. Returns the units written (or needed), 0 on failure.
// A character that the code page lacks becomes '?' (or the given default character) and sets
// *usedDefaultChar; an invalid byte sequence becomes U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int outSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// Whole-string forms of the above.
std::wstring CodePageToWide(UINT codePage, std::string_view text);
std::string WideToCodePage(UINT codePage, std::wstring_view text, bool* usedDefaultChar = nullptr);

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// UTF-16: a code point above U+FFFF takes two units. Unpaired surrogates pass through unchanged.
size_t Utf16Length(std::wstring_view text);
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);
