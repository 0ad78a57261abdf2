#include "gtk_process.h"

#include <sys/stat.h>

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace win::detail {
namespace {

std::mutex g_startupIdLock;
std::string g_startupId;  // under g_startupIdLock

// True when the session's message bus can be found without starting one: named in the
// environment, or the user's bus socket in the runtime folder.
bool SessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

}  // namespace

void PrepareProcessForGtk() {
  std::setlocale(LC_ALL, "");
  // Started without a locale (a service, a bare session), the C locale has no characters beyond
  // ASCII: X would get no WM_NAME for a Chinese title, so no task bar or tool could name the window.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Cairo draws every window. Without this GDK probes GL visuals when it opens the display and
  // so loads the GL driver, tens of megabytes with a software renderer, for nothing.
  setenv("GDK_GL", "disable", 0);
  // With no session bus, GTK's accessibility bridge has libdbus start one: it forks this
  // threaded program and the child allocates before it execs, which can hang the child on a lock
  // another thread held, and this start with it, for good. No bus, no screen reader to serve.
  if (!SessionBusKnown()) setenv("NO_AT_BRIDGE", "1", 0);
  // GDK removes the launcher's id from the environment as it opens the display; taken out here,
  // it reaches GDK from the display's thread instead.
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) {
    std::lock_guard hold(g_startupIdLock);
    g_startupId = id;
    unsetenv("DESKTOP_STARTUP_ID");
  }
}

std::string TakeStartupNotificationId() {
  std::lock_guard hold(g_startupIdLock);
  return std::exchange(g_startupId, std::string());
}

}  // namespace win::detail
