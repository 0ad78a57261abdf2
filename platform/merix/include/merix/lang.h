// Language strings of the core library: "language/<code>.ini" in the program folder, where the
// code is the configuration value "config"/"language" ("chs" when unset).
#pragma once

#include <win/types.h>

// The text under (section, key) for the current language, else the default; at most size units
// including the terminator. Returns out.
LPWSTR AfxGetLangString(LPCWSTR section, LPCWSTR key, LPWSTR out, int size, LPCWSTR defaultValue);
