// The system's texts about itself: the program's own file and the message text of an error code.
#pragma once

#include <win/types.h>

constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;

// The module null is the program itself; its full path, cut to fit (last error
// ERROR_INSUFFICIENT_BUFFER then). Returns the characters written without the terminator.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size);

// Only FORMAT_MESSAGE_FROM_SYSTEM: the system's text for the error code (the Win32 codes this
// layer sets and C errno values alike, in the user's language), with a line break at the end
// as Windows writes it. 0 when the text does not fit.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR out, DWORD size,
                     void* arguments);
