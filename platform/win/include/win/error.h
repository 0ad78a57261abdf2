// The calling thread's last error, as Win32 functions leave it.
#pragma once

#include <win/types.h>

// Codes that the functions of this layer leave through SetLastError, mostly just before they
// return a failure value; the numbers match those of Win32, so callers can compare them as they
// would on Windows.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD WSAETIMEDOUT = 10060;

DWORD GetLastError();
void SetLastError(DWORD error);
