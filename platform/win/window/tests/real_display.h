// The GTK display on a private X server (Xvfb) that the suite starts itself, bare or with a window
// manager (openbox) as on a desktop; synthetic input through XTest. GTK opens its display once per
// process, so one server serves the whole suite.
#pragma once

#include "recorder.h"

#include <merix/testing/x_desk.h>
#include <merix/testing/x_server.h>
#include <merix/testing/x_window_manager.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace wintest {

template <bool kWindowManager>
class RealDisplay : public ::testing::Test {
 protected:
  // One server (and window manager) for the process, started by the first suite: GTK opens its
  // display once. Both end with the process (they get SIGTERM when it goes).
  static void SetUpTestSuite() {
    static const bool ready = Start();
    m_ready = ready;
  }
  static bool Start() {
    // The tests look through windows that the display or the window manager may take away
    // meanwhile; Xlib's own handler would end the test for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    m_server = new merix_testing::XServer;
    if (!m_server->Start()) return false;
    if (kWindowManager) {
      m_manager = new merix_testing::XWindowManager;
      if (!m_manager->Start(m_server->Name())) return false;
    }
    setenv("DISPLAY", m_server->Name().c_str(), 1);
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    // As the programs do: the display is opened ahead, and the first use takes what was opened.
    win::PrepareDisplay();
    return win::UseDisplay(win::DisplayKind::Gtk);
  }
  void SetUp() override {
    // A missing Xvfb or openbox is a set-up error (.ci/packages), not a reason to skip.
    ASSERT_EQ(access(merix_testing::XServer::kProgram, X_OK), 0) << merix_testing::XServer::kProgram;
    if (kWindowManager) {
      ASSERT_EQ(access(merix_testing::XWindowManager::kProgram, X_OK), 0) << merix_testing::XWindowManager::kProgram;
    }
    ASSERT_TRUE(m_ready) << "the private X server, its window manager or the GTK display did not start";
    m_x = XOpenDisplay(m_server->Name().c_str());
    ASSERT_NE(m_x, nullptr);
    Recorder::RegisterClasses();
    Recorder::Get().Clear();
    Recorder::Get().handlers.clear();
  }
  void TearDown() override {
    Recorder::Get().handlers.clear();
    if (m_x) XCloseDisplay(m_x);
  }

  // The colour on the X screen at a point, 0xRRGGBB.
  unsigned long ScreenPixel(int x, int y) {
    XImage* img = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }

  // Pumps messages until the condition holds or the time is up (generous: the suites also run
  // under sanitizers on a loaded machine).
  template <class Condition>
  bool PumpUntil(Condition done, std::chrono::milliseconds within = std::chrono::seconds(20)) {
    for (const auto deadline = std::chrono::steady_clock::now() + within;;) {
      Recorder::Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The top-level X window under the pointer, None over the bare desktop.
  Window WindowUnderPointer() {
    Window root, child;
    int rootX, rootY, x, y;
    unsigned mask;
    XQueryPointer(m_x, DefaultRootWindow(m_x), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return child;
  }

  void Fake(auto&& act) {
    act();
    XFlush(m_x);
  }
  void MovePointer(int x, int y) {
    Fake([&] { XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime); });
  }
  void Button(bool down) {
    Fake([&] { XTestFakeButtonEvent(m_x, 1, down ? True : False, CurrentTime); });
  }
  void Click(int x, int y) {
    MovePointer(x, y);
    Button(true);
    Button(false);
  }
  void Tap(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_x, key);
    Fake([&] { XTestFakeKeyEvent(m_x, code, True, CurrentTime); });
    Fake([&] { XTestFakeKeyEvent(m_x, code, False, CurrentTime); });
  }

  // Until nobody holds the pointer: a move by the caption has ended (the display, or the window
  // manager, holds the pointer for it); clicks before that would go to the move.
  bool PointerFree() {
    return PumpUntil([&] { return merix_testing::PointerIsFree(m_x); });
  }

  // The X window that holds the focus, None when nobody does.
  Window XFocus() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    return focus == PointerRoot ? None : focus;
  }

  // Until the X focus is in the window: keys typed before would go elsewhere.
  bool HasXFocus(HWND hwnd) {
    return PumpUntil([&] {
      const Window top = XWindowOf(hwnd);
      for (Window w = XFocus(); top && w && w != DefaultRootWindow(m_x);) {
        if (w == top) return true;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, w, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        w = parent;
      }
      return false;
    });
  }

  // The X window of a top-level window of ours, found by its title (the window manager may have
  // put it in a frame of its own); 0 when it is not shown.
  Window XWindowOf(HWND hwnd) {
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    std::string utf8;
    for (const wchar_t* c = title; *c; ++c) utf8 += static_cast<char>(*c);  // the tests' titles are ASCII
    return FindTitled(DefaultRootWindow(m_x), utf8, 0);
  }
  // Where an X window's top-left corner is on the screen.
  POINT XPosition(Window window) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &x, &y, &child);
    return POINT{x, y};
  }

  static inline merix_testing::XServer* m_server = nullptr;
  static inline merix_testing::XWindowManager* m_manager = nullptr;
  static inline bool m_ready = false;
  Display* m_x = nullptr;
  Recorder& rec = Recorder::Get();

 private:
  Window FindTitled(Window parent, const std::string& title, int depth) {
    const Atom name = XInternAtom(m_x, "_NET_WM_NAME", False), utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    Window root, up, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(m_x, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* value = nullptr;
      XWindowAttributes attributes;
      if (XGetWindowProperty(m_x, children[i], name, 0, 64, False, utf8, &type, &format, &items, &after, &value) ==
              Success &&
          value && title == reinterpret_cast<char*>(value) && XGetWindowAttributes(m_x, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      if (value) XFree(value);
      if (!found && depth < 3) found = FindTitled(children[i], title, depth + 1);
    }
    if (children) XFree(children);
    return found;
  }
};

}  // namespace wintest
