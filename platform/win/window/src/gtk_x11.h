// The few X11 details the GTK display needs beside GTK, kept apart from Xlib's macros.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace win::detail {

// The serial number the display's next X request will carry.
unsigned long NextXRequest(GdkDisplay* display);

// Keeps *serial at the serial of the last configure notice the X window got: the number of the
// last request of ours the X server had done when it told the window's place.
void WatchConfigureSerial(GdkWindow* window, unsigned long* serial);

// Who holds the X input focus: one of our windows, another program's, or nobody (None, the root or
// the window manager's own window, as while it hands the focus on or after a focused window went).
enum class FocusHolder { Ours, AnotherProgram, Nobody };
FocusHolder XFocusHolder(GdkDisplay* display);

// Presses of the pointer's buttons on the bare desktop (the root window, under no top-level
// window, ours or another program's), seen through XInput 2's raw events on the root window: they
// come whoever takes the press (a window manager's grab, nobody). Calls `seen` on the GTK thread
// with the button (1 to 3) and where the pointer is. Watch is false when the X server has no
// XInput 2.
class DesktopPresses {
 public:
  using Seen = void (*)(int button, int x, int y);
  bool Watch(GdkDisplay* display, Seen seen);
  void Stop();

 private:
  static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer self);

  GdkDisplay* m_display = nullptr;
  int m_opcode = 0;
  Seen m_seen = nullptr;
};

// Tells the launcher that started this program, by its startup id, that its window is here.
void SetStartupNotificationId(GdkDisplay* display, const std::string& id);

}  // namespace win::detail
