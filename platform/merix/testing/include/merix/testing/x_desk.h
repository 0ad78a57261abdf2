// For tests on a real display: finds top-level windows by their title and gives them synthetic
// clicks and keys through XTest. Link X11 and Xtst.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <utility>

namespace merix_testing {

class XDesk {
 public:
  explicit XDesk(const std::string& display) : m_x(XOpenDisplay(display.c_str())) {
    // A window may go between listing the windows and reading one's title; Xlib's own handler
    // would end the test for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XDesk() {
    if (m_x) XCloseDisplay(m_x);
  }
  XDesk(const XDesk&) = delete;
  XDesk& operator=(const XDesk&) = delete;
  bool Open() const { return m_x != nullptr; }

  // The mapped top-level window whose UTF-8 title is the text, or 0.
  // height: only a window of that height, when one is given (two windows may share a title).
  Window Find(const std::string& title, int height = -1) {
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
            attributes.map_state == IsViewable && (height < 0 || attributes.height == height))
          found = children[i];
        XFree(value);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // The UTF-8 title of a top-level window ("" for none).
  std::string Title(Window window) {
    const Atom name = XInternAtom(m_x, "_NET_WM_NAME", False), utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    std::string title;
    if (XGetWindowProperty(m_x, window, name, 0, 256, False, utf8, &type, &format, &items, &after, &value) == Success &&
        value)
      title = reinterpret_cast<char*>(value);
    if (value) XFree(value);
    return title;
  }
  // The uppermost shown top-level window at a point of the window, or 0: the one a click or a
  // wheel there reaches. A pop-up's shadow is a window of its own and may be shown before it.
  Window TopAt(Window window, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return 0;
    for (unsigned i = count; i-- > 0 && !found;) {  // the stacking order lists the lowest first
      XWindowAttributes a;
      if (XGetWindowAttributes(m_x, children[i], &a) && a.map_state == IsViewable && sx >= a.x && sx < a.x + a.width &&
          sy >= a.y && sy < a.y + a.height)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }
  // Clicks (twice for a double click) at a point of the window.
  void Click(Window window, int x, int y, int times = 1) { PressButton(window, x, y, 1, times); }
  // Turns the wheel towards the user (down a list) over a point of the window.
  void Wheel(Window window, int x, int y, int notches) { PressButton(window, x, y, 5, notches); }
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
  int ScreenHeight() { return DisplayHeight(m_x, DefaultScreen(m_x)); }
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
  // ASCII letters, digits and blanks.
  void Type(const std::string& text) {
    for (char c : text) Key(c == ' ' ? XK_space : static_cast<KeySym>(c));
  }

 private:
  void PressButton(Window window, int x, int y, unsigned button, int times) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(m_x, button, True, CurrentTime);
      XTestFakeButtonEvent(m_x, button, False, CurrentTime);
    }
    XFlush(m_x);
  }

  Display* m_x;
};

}  // namespace merix_testing
