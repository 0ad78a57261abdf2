// printf-style formatting with the Windows meaning of the conversions, which differs from glibc's:
// in a wide format %s takes a wide text and %S a narrow one (ANSI code page); in a narrow format
// the other way round. %c / %C likewise. %I64d, %I64u, %I64x and %Id / %Iu are understood.
// %n is refused (nothing is written for it).
#pragma once

#include <cstdarg>
#include <string>

#include <win/types.h>

std::wstring FormatWideV(const wchar_t* format, va_list args);
// The same, and the texts its %s and %S conversions wrote are appended to texts, each ended by a
// zero unit: what a line says apart from its numbers.
std::wstring FormatWideV(const wchar_t* format, va_list args, std::wstring& texts);
std::wstring FormatWide(const wchar_t* format, ...);
std::string FormatAnsiV(const char* format, va_list args);
std::string FormatAnsi(const char* format, ...);

// Into a caller's buffer of count units, always terminated; returns the units written without
// the terminator, or -1 when the text was cut.
int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int sprintf_s(char* buffer, size_t count, const char* format, ...);
