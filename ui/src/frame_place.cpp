/*
 * Sizes the main window from the width of the work area, centres it there, and centres other
 * windows on that computed rectangle, not on where the frame now stands.
 */
#include <ui/frame_place.h>

#include <algorithm>

#include <win/system.h>

SIZE MainFrameSize(const RECT& workArea) {
  const int width = workArea.right - workArea.left;
  // Exactly 1920 still takes the small size: a 1920 by 1040 area puts the frame at 560, 240.
  return width > 1920 ? SIZE{1580, 970} : SIZE{800, 560};
}

RECT MainFrameRect(const RECT& workArea) {
  const SIZE size = MainFrameSize(workArea);
  // Centred in the work area, wherever it lies, and never above or left of it.
  const int x = workArea.left + std::max<int>(0, (workArea.right - workArea.left - size.cx) / 2);
  const int y = workArea.top + std::max<int>(0, (workArea.bottom - workArea.top - size.cy) / 2);
  return RECT{x, y, x + size.cx, y + size.cy};
}

RECT CenteredInMainFrame(int width, int height) {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const RECT frame = MainFrameRect(area);
  const int x = frame.left + (frame.right - frame.left - width) / 2;
  const int y = frame.top + (frame.bottom - frame.top - height) / 2;
  return RECT{x, y, x + width, y + height};
}
