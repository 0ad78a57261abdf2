#include "gtk_x11.h"

#include <X11/Xatom.h>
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

FocusHolder XFocusHolder(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return FocusHolder::AnotherProgram;
  Display* x = gdk_x11_display_get_xdisplay(display);
  const Window root = DefaultRootWindow(x);
  gdk_x11_display_error_trap_push(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  // A window manager parks the focus on its own check window while it hands it on.
  Window parking = None;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  if (XGetWindowProperty(x, root, XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type,
                         &format, &items, &after, &value) == Success &&
      value && items == 1)
    parking = *reinterpret_cast<Window*>(value);
  if (value) XFree(value);
  FocusHolder holder = FocusHolder::Nobody;
  // The focus may be on a window inside one of ours; one that went meanwhile counts as nobody's.
  for (Window w = focus; w != None && w != PointerRoot && w != root && w != parking;) {
    if (gdk_x11_window_lookup_for_display(display, w)) {
      holder = FocusHolder::Ours;
      break;
    }
    Window top = None, up = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, w, &top, &up, &children, &count)) break;
    if (children) XFree(children);
    holder = FocusHolder::AnotherProgram;
    w = up;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return holder;
}

void SetStartupNotificationId(GdkDisplay* display, const std::string& id) {
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, id.c_str());
}

}  // namespace win::detail
