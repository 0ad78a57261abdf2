#include "display_backend.h"

#include <win/system.h>

#include <cstdlib>
#include <sstream>

using namespace win::detail;

namespace {

// One of "x,y,width,height": pixels, or with "%" a share of the display's work area along its axis.
bool ReadAreaPart(std::istringstream& in, LONG span, LONG& value) {
  double number = 0;
  if (!(in >> number)) return false;
  if (in.peek() == '%') {
    in.get();
    number = number * span / 100;
  }
  if (in.peek() == ',') in.get();
  value = static_cast<LONG>(number);
  return true;
}

// Programs started side by side on one desktop (the demo) can each be given a part of the screen
// as their work area, TOLVANE_WORK_AREA="x,y,width,height", so that they open apart.
RECT GivenWorkArea(const RECT& display) {
  const char* given = std::getenv("TOLVANE_WORK_AREA");
  if (!given || !*given) return display;
  std::istringstream in(given);
  const LONG width = display.right - display.left, height = display.bottom - display.top;
  LONG x = 0, y = 0, w = 0, h = 0;
  if (!ReadAreaPart(in, width, x) || !ReadAreaPart(in, height, y) || !ReadAreaPart(in, width, w) ||
      !ReadAreaPart(in, height, h) || w <= 0 || h <= 0)
    return display;
  return RECT{display.left + x, display.top + y, display.left + x + w, display.top + y + h};
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID out, UINT) {
  if (action != SPI_GETWORKAREA || !out) return FALSE;
  *static_cast<RECT*>(out) = GivenWorkArea(TheDisplay().WorkArea());
  return TRUE;
}

int GetSystemMetrics(int index) {
  const RECT screen = TheDisplay().ScreenRect();
  switch (index) {
    case SM_CXSCREEN:
      return screen.right - screen.left;
    case SM_CYSCREEN:
      return screen.bottom - screen.top;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    default:
      return 0;
  }
}
