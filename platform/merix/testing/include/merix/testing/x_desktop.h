// For tests of the programs on a person's desktop: a private X server with a window manager
// (openbox) and a notification area (trayer), or a bare server as a kiosk seat may have. Every
// wait is bounded; all of it ends with the test, a killed test too.
#pragma once

#include <merix/testing/x_server.h>
#include <merix/testing/x_tray_host.h>
#include <merix/testing/x_window_manager.h>

#include <unistd.h>

#include <string>
#include <utility>

namespace merix_testing {

class XDesktop {
 public:
  enum class Kind { Bare, WithWindowManagerAndTray };

  // Why Start failed ("" while nothing did): a missing program is a set-up error (.ci/packages).
  const std::string& Failure() const { return m_failure; }
  const std::string& Name() const { return m_server.Name(); }

  bool Start(Kind kind, const char* screen = "1920x1080x24") {
    const bool full = kind == Kind::WithWindowManagerAndTray;
    for (const char* program : {XServer::kProgram, full ? XWindowManager::kProgram : XServer::kProgram,
                                full ? XTrayHost::kProgram : XServer::kProgram})
      if (access(program, X_OK) != 0) return Fail(std::string(program) + " is not installed");
    if (!m_server.Start(screen)) return Fail("the X server did not start");
    if (full && !m_manager.Start(Name())) return Fail("the window manager did not take the screen");
    if (full && !m_tray.Start(Name())) return Fail("the tray did not come up");
    return true;
  }

 private:
  bool Fail(std::string why) {
    m_failure = std::move(why);
    return false;
  }

  // Ended in the reverse order: the tray and the manager before their server.
  XServer m_server;
  XWindowManager m_manager;
  XTrayHost m_tray;
  std::string m_failure;
};

}  // namespace merix_testing
