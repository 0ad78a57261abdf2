// Whole-text conversions and address texts of the core library.
#pragma once

#include <win/types.h>
#include <win/unicode.h>

// Converts the whole zero-terminated text. *size holds the capacity of out in units (terminator
// included); on success it becomes the units written without the terminator and out is returned.
// When out is null or too small, *size becomes the capacity needed and nullptr is returned.
LPWSTR AfxUtf8ToWide(LPCSTR text, LPWSTR out, int* size);
LPSTR AfxWideToUtf8(LPCWSTR text, LPSTR out, int* size);

// The dotted form of an IPv4 address held as a socket address holds it (network byte order).
LPWSTR AfxIpToText(DWORD ipv4, LPWSTR out, int size);
