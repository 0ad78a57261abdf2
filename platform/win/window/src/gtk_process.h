// What GTK reads from the process and would otherwise change on its own thread.
#pragma once

#include <string>

namespace win::detail {

// Sets the locale and the variables GTK reads, and takes out the launcher's startup id. Runs on the
// thread that asks for the display, before any thread of the display: a variable set or removed on
// another thread races with every getenv of the program's threads (a setenv may move the whole
// table they are reading).
void PrepareProcessForGtk();

// The launcher's startup id taken out by the last preparation, once; empty when there was none.
std::string TakeStartupNotificationId();

}  // namespace win::detail
