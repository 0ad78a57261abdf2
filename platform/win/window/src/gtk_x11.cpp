#include "gtk_x11.h"

#include <gdk/gdkx.h>

namespace win::detail {

unsigned long NextXRequest(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return 0;
  return NextRequest(gdk_x11_display_get_xdisplay(display));
}

void WatchConfigureSerial(GdkWindow* window, unsigned long* serial) {
  if (!GDK_IS_X11_WINDOW(window)) return;
  gdk_window_add_filter(
      window,
      [](GdkXEvent* native, GdkEvent*, gpointer slot) {
        const auto* event = static_cast<const XEvent*>(native);
        if (event->type == ConfigureNotify) *static_cast<unsigned long*>(slot) = event->xconfigure.serial;
        return GDK_FILTER_CONTINUE;
      },
      serial);
}

}  // namespace win::detail
