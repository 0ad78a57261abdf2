// Named shared memory under Win32 names, for the single-instance guards: a program stores its
// main window's handle in a small named mapping that a second instance reads.
#pragma once

#include <win/types.h>

constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x02;
constexpr DWORD FILE_MAP_READ = 0x04;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;

// Only memory-backed mappings (file INVALID_HANDLE_VALUE). When the name exists already,
// GetLastError() says ERROR_ALREADY_EXISTS and the existing mapping is returned.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCWSTR name);
// nullptr when no mapping of that name exists.
HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
// bytes 0 maps the whole mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(LPCVOID view);
