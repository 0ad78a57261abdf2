// The configuration store: text values under (section, key), shared by every program of one
// program folder. It is one human-readable file, "config/settings.ini"; every write replaces it
// atomically under a file lock, and every read sees the latest write of any program.
#pragma once

#include <win/types.h>

// The stored value, else the default; at most size units including the terminator. Returns out.
LPWSTR AfxGetConfigString(LPCWSTR section, LPCWSTR key, LPWSTR out, int size, LPCWSTR defaultValue);
// The stored value's leading decimal integer, else the default.
int AfxGetConfigInt(LPCWSTR section, LPCWSTR key, int defaultValue);
// TRUE when the value was stored.
BOOL AfxSetConfigString(LPCWSTR section, LPCWSTR key, LPCWSTR value);
