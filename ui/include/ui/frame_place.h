// Where the programs' windows stand (the console's and the seat's alike): the main frame is
// 800 x 560, or 1580 x 970 on a work area wider than 1920 pixels, centred in the work area;
// dialogs stand centred in that rectangle.
#pragma once

#include <win/rect.h>

SIZE MainFrameSize(const RECT& workArea);
RECT MainFrameRect(const RECT& workArea);
// A window of the size centred in the main frame's rectangle on the current work area.
RECT CenteredInMainFrame(int width, int height);
