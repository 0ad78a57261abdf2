// The program folder and the folders inside it.
#pragma once

#include <string>

#include <win/types.h>

// The program folder (the executable's folder, or TOLVANE_HOME when set) with a trailing
// separator, followed by suffix when given. Backslashes become the platform's separator.
// Writes at most size units including the terminator; returns out.
LPWSTR AfxGetModulePath(LPWSTR out, int size, LPCWSTR suffix = nullptr);
std::wstring AfxGetModulePath(LPCWSTR suffix = nullptr);

// Creates the folder and any missing parent; TRUE when it exists afterwards.
BOOL AfxCreateFolder(LPCWSTR folder, int flags = 0);
