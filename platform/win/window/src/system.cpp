#include "display_backend.h"

#include <win/system.h>

using namespace win::detail;

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID out, UINT) {
  if (action != SPI_GETWORKAREA || !out) return FALSE;
  *static_cast<RECT*>(out) = TheDisplay().WorkArea();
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
