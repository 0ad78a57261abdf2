// The console logon's password number as text: the cloud service stores it, the console may
// remember it; both read it back the same way.
#pragma once

#include <win/types.h>

#include <string>

// A decimal text read the way wcstol reads it (leading blanks, a sign), clamped to 32 bits.
DWORD PasswordTextNumber(const std::wstring& text);
