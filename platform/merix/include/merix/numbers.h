// Numbers the core library makes from bytes and files.
#pragma once

#include <functional>

#include <win/types.h>

// The 32-bit number of a password's bytes (CRC-32, seeded by the first argument; 0 everywhere
// a password is stored or checked), so that both sides compare numbers, never texts.
DWORD AfxPasswordNumber(DWORD seed, const void* bytes, int count);

// The per-file value of the update lists: CRC-32 of the file's content; 0 when it cannot be read.
DWORD AfxGetFileValue(LPCWSTR path);
// The same, read in parts while keepReading() holds: 0 when it stopped before the end.
DWORD AfxGetFileValueWhile(LPCWSTR path, const std::function<bool()>& keepReading);

// The version label of a program file: the suite's version when the file exists, else empty.
// out holds at least 1024 units; returns out.
LPWSTR AfxGetFileVersion(LPCWSTR file, LPWSTR out);
