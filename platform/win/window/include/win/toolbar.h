// Toolbar control messages (commctrl), for code that asks another program's toolbar about its buttons.
#pragma once

#include <win/types.h>

constexpr UINT TB_BUTTONCOUNT = 0x0418;  // → the number of buttons
constexpr UINT TB_GETITEMRECT = 0x041D;  // wParam button index, lParam RECT* → TRUE with the client rectangle
