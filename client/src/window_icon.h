// The seat's two icons (connected 128, not connected 129) on its windows.
#pragma once

#include <win/types.h>

// Registers the icon resources 128 and 129 from the skin's pictures; false when one is missing.
bool RegisterSeatIcons();
HICON LoadSeatIcon(UINT id, int size = 0);
// The window's large icon: 128 when connected, else 129.
void SetLargeIcon(HWND hwnd, bool connected);
