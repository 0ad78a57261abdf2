// What the road tests through real processes share: bounded waits, free ports, child processes
// ended with the test, and synthetic input and window look-up on the private X display.
#pragma once

#include <win/types.h>

#include <gtest/gtest.h>  // before X11, whose macros clash with its names

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace road {

using Clock = std::chrono::steady_clock;

// Polls the check every 50 ms; false when it still fails after the seconds.
inline bool Eventually(const std::function<bool()>& check, int seconds = 20) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!check()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The environment a console started next takes: the private display with GTK, the state file, and
// a runtime folder of the test's own, where named mutexes and mappings live, so that its console
// keeps apart from any other console on the machine.
inline void UseConsoleDesk(const std::string& display, const std::filesystem::path& home,
                           const std::string& stateFile) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("TOLVANE_DISPLAY", "gtk", 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  setenv("TOLVANE_STATE_FILE", stateFile.c_str(), 1);
  std::filesystem::create_directories(home / "run");
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
}

inline WORD FreePort(int type) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t size = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  close(fd);
  return ntohs(at.sin_port);
}

// A child process in a group of its own, ended with the test.
class Child {
 public:
  Child(const std::string& program, std::vector<std::string> arguments) {
    m_pid = fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (m_pid > 0) {
      kill(-m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

 private:
  pid_t m_pid = -1;
};

// Synthetic input and window look-up on the private display.
class Desk {
 public:
  explicit Desk(const std::string& display) : m_x(XOpenDisplay(display.c_str())) {}
  ~Desk() {
    if (m_x) XCloseDisplay(m_x);
  }
  bool Open() const { return m_x != nullptr; }

  // The top-level window whose UTF-8 title is the text, or 0.
  Window Find(const std::string& title) {
    const Atom name = XInternAtom(m_x, "_NET_WM_NAME", False), utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(m_x, children[i], name, 0, 256, False, utf8, &type, &format, &items, &after, &value) ==
              Success &&
          value) {
        XWindowAttributes attributes;
        if (title == reinterpret_cast<char*>(value) && XGetWindowAttributes(m_x, children[i], &attributes) &&
            attributes.map_state == IsViewable)
          found = children[i];
        XFree(value);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // Clicks (twice for a double click) at a point of the window.
  void Click(Window window, int x, int y, int times = 1) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
      XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    }
    XFlush(m_x);
  }
  void RightClick(Window window, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    XTestFakeButtonEvent(m_x, 3, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 3, False, CurrentTime);
    XFlush(m_x);
  }
  // Width and height of the window.
  std::pair<int, int> Size(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_x, window, &attributes);
    return {attributes.width, attributes.height};
  }
  // How many top-level windows are shown: a pop-up menu has no title to be found by.
  int ViewableCount() {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    int viewable = 0;
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(m_x, children[i], &attributes) && attributes.map_state == IsViewable) ++viewable;
    }
    if (children) XFree(children);
    return viewable;
  }
  // The window's top on the screen.
  int Top(Window window) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &sx, &sy, &child);
    return sy;
  }
  void Key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(m_x, symbol);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    XFlush(m_x);
  }
  void Type(const std::string& text) {
    for (char c : text) Key(c == ' ' ? XK_space : static_cast<KeySym>(c));
  }

 private:
  Display* m_x;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace road
