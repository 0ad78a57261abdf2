// For tests on a real desktop: a notification area (Debian's trayer) that hosts status icons, at
// the screen's bottom right as a taskbar's tray. It ends with the test, a killed test too.
#pragma once

#include <X11/Xlib.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace merix_testing {

class XTrayHost {
 public:
  static constexpr const char* kProgram = "/usr/bin/trayer";

  XTrayHost() = default;
  ~XTrayHost() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  XTrayHost(const XTrayHost&) = delete;
  XTrayHost& operator=(const XTrayHost&) = delete;

  // Starts the tray on the display and waits until it hosts icons: it owns the screen's tray
  // selection, which is what a status icon looks for. False when it is missing or not ready in time.
  bool Start(const std::string& display, std::chrono::milliseconds within = std::chrono::seconds(20)) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      setenv("DISPLAY", display.c_str(), 1);
      execl(kProgram, kProgram, "--edge", "bottom", "--align", "right", "--widthtype", "request", "--heighttype",
            "pixel", "--height", "24", static_cast<char*>(nullptr));
      _exit(127);
    }
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    bool ready = false;
    for (auto deadline = std::chrono::steady_clock::now() + within;
         m_pid > 0 && !ready && std::chrono::steady_clock::now() < deadline;) {
      ready = XGetSelectionOwner(x, selection) != None;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(x);
    return ready;
  }

 private:
  pid_t m_pid = -1;
};

}  // namespace merix_testing
