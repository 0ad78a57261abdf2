// For tests on a real desktop: a window manager (openbox) on a private X server, so moves, focus
// and stacking go through it as they do for a person. It ends with the test, a killed test too.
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

class XWindowManager {
 public:
  static constexpr const char* kProgram = "/usr/bin/openbox";

  XWindowManager() = default;
  ~XWindowManager() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  XWindowManager(const XWindowManager&) = delete;
  XWindowManager& operator=(const XWindowManager&) = delete;

  // Starts the manager on the display and waits until it has taken the screen (it names its
  // check window on the root); false when it is missing or not ready within the time.
  bool Start(const std::string& display, std::chrono::milliseconds within = std::chrono::seconds(60)) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      setenv("DISPLAY", display.c_str(), 1);
      execl(kProgram, kProgram, "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    bool ready = false;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    for (auto deadline = std::chrono::steady_clock::now() + within;
         m_pid > 0 && !ready && std::chrono::steady_clock::now() < deadline;) {
      Atom type;
      int format;
      unsigned long items = 0, after;
      unsigned char* value = nullptr;
      ready = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format, &items,
                                 &after, &value) == Success &&
              items == 1;
      if (value) XFree(value);
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ready for windows only once it has put one in a frame of its own: it drops the requests to
    // show a window that come during its start-up, and the window would stay hidden.
    if (ready) ready = Manages(x, within);
    XCloseDisplay(x);
    return ready;
  }

 private:
  static bool Manages(Display* x, std::chrono::milliseconds within) {
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    bool framed = false;
    for (auto deadline = std::chrono::steady_clock::now() + within;
         !framed && std::chrono::steady_clock::now() < deadline;) {
      XMapWindow(x, probe);  // again each time: a request it dropped is asked anew
      for (int i = 0; i < 10 && !framed; ++i) {
        Window root, parent = 0, *children = nullptr;
        unsigned count = 0;
        XWindowAttributes attributes{};
        if (XQueryTree(x, probe, &root, &parent, &children, &count) && children) XFree(children);
        framed = parent && parent != root && XGetWindowAttributes(x, probe, &attributes) &&
                 attributes.map_state == IsViewable;
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
    return framed;
  }

  pid_t m_pid = -1;
};

}  // namespace merix_testing
