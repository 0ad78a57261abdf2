#include "gtk_x11.h"

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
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

bool DesktopPresses::Watch(GdkDisplay* display, Seen seen) {
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int event = 0, error = 0;
  if (!XQueryExtension(x, "XInputExtension", &m_opcode, &event, &error)) return false;
  // GDK has told the server its version of XInput already (2.2 or later, where raw events come
  // whatever grab is active); this only covers a GDK that did not.
  gdk_x11_display_error_trap_push(display);
  int major = 2, minor = 2;
  XIQueryVersion(x, &major, &minor);
  gdk_x11_display_error_trap_pop_ignored(display);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  gdk_x11_display_error_trap_push(display);
  XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
  if (gdk_x11_display_error_trap_pop(display) != 0) return false;
  m_display = display;
  m_seen = seen;
  gdk_window_add_filter(nullptr, &DesktopPresses::Filter, this);
  return true;
}

void DesktopPresses::Stop() {
  if (!m_display) return;
  gdk_window_remove_filter(nullptr, &DesktopPresses::Filter, this);
  m_display = nullptr;
}

// GDK has read the raw event's data before it runs the filters. The pointer is where the press
// was: it is asked at once.
GdkFilterReturn DesktopPresses::Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<DesktopPresses*>(data);
  const XGenericEventCookie& cookie = static_cast<XEvent*>(native)->xcookie;
  if (cookie.type != GenericEvent || cookie.extension != self->m_opcode || cookie.evtype != XI_RawButtonPress ||
      !cookie.data)
    return GDK_FILTER_CONTINUE;
  const int button = static_cast<const XIRawEvent*>(cookie.data)->detail;
  if (button < 1 || button > 3) return GDK_FILTER_CONTINUE;  // the wheel's notches press buttons 4 to 7
  Display* x = gdk_x11_display_get_xdisplay(self->m_display);
  Window root = None, child = None;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned state = 0;
  if (XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &windowX, &windowY, &state) &&
      child == None)
    self->m_seen(button, rootX, rootY);
  return GDK_FILTER_CONTINUE;
}

void SetStartupNotificationId(GdkDisplay* display, const std::string& id) {
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, id.c_str());
}

}  // namespace win::detail
