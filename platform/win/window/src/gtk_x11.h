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

// Tells the launcher that started this program, by its startup id, that its window is here.
void SetStartupNotificationId(GdkDisplay* display, const std::string& id);

}  // namespace win::detail
