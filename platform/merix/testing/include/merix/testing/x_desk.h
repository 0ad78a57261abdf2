// For tests on a real display: finds top-level windows by their title and gives them synthetic
// clicks and keys through XTest. Link X11 and Xtst.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace merix_testing {

// True when nobody holds the pointer: a click, or a move by a caption, has been delivered and
// ended (the display or the window manager holds the pointer meanwhile).
inline bool PointerIsFree(Display* x) {
  if (XGrabPointer(x, DefaultRootWindow(x), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                   CurrentTime) != GrabSuccess)
    return false;
  XUngrabPointer(x, CurrentTime);
  XFlush(x);
  return true;
}

// True when no button is held: a click sent before has been delivered, its release too.
inline bool ButtonsUp(Display* x) {
  Window root, child;
  int rootX, rootY, x0, y0;
  unsigned mask = 0;
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &x0, &y0, &mask);
  return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) == 0;
}

// Waits (bounded) until a click sent before has been delivered. A window manager takes each press
// on a window first, to focus and raise it, and holds the pointer's input until it lets the press
// through; the X server then stamps what it held with where the pointer is by then. A second click
// sent at once would so land, press and release alike, where the last one points, and keys would
// pass ahead of the click. A person's next move comes after the click.
inline bool AwaitClickDelivered(Display* x, std::chrono::milliseconds within = std::chrono::seconds(5)) {
  for (auto deadline = std::chrono::steady_clock::now() + within; !ButtonsUp(x);) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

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

  // The mapped top-level window whose UTF-8 title is the text, or 0. Under a window manager it is
  // the program's own window inside the manager's frame.
  // height: only a window of that height, when one is given (two windows may share a title).
  Window Find(const std::string& title, int height = -1) {
    Window found = 0;
    for (Window top : RootChildren()) {
      const Window window = ClientOf(top);
      XWindowAttributes attributes;
      if (Title(window) == title && XGetWindowAttributes(m_x, window, &attributes) &&
          attributes.map_state == IsViewable && (height < 0 || attributes.height == height))
        found = window;
      if (found) break;
    }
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
  // wheel there reaches (the program's window, not the frame a window manager put around it). A
  // pop-up's shadow is a window of its own and may be shown before it.
  Window TopAt(Window window, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    const std::vector<Window> tops = RootChildren();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {  // the stacking order lists the lowest first
      XWindowAttributes a;
      if (XGetWindowAttributes(m_x, *it, &a) && a.map_state == IsViewable && sx >= a.x && sx < a.x + a.width &&
          sy >= a.y && sy < a.y + a.height)
        return ClientOf(*it);
    }
    return 0;
  }
  // A program's icon in the notification area: the window it embedded into the tray, found by the
  // program's file name (its class); 0 while there is none.
  Window TrayIcon(const std::string& program) { return FindEmbedded(DefaultRootWindow(m_x), program, 0); }
  // The window's picture, 0xRRGGBB per pixel row by row (empty when it cannot be read).
  std::vector<unsigned long> Picture(Window window) {
    std::vector<unsigned long> pixels;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_x, window, &a) || a.map_state != IsViewable) return pixels;
    XImage* image = XGetImage(m_x, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }
  // Clicks (twice for a double click) at a point of the window.
  void Click(Window window, int x, int y, int times = 1) { PressButton(window, x, y, 1, times); }
  // Clicks the bare desktop at a point of the screen; false (and no click) where a window stands.
  bool ClickDesktop(int x, int y) {
    AwaitClick();
    const Window root = DefaultRootWindow(m_x);
    if (TopAt(root, x, y) != 0) return false;
    m_clicked = true;
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XFlush(m_x);
    return true;
  }
  // Turns the wheel towards the user (down a list) over a point of the window.
  void Wheel(Window window, int x, int y, int notches) { PressButton(window, x, y, 5, notches); }
  void RightClick(Window window, int x, int y) {
    AwaitClick();
    Settle(window);
    m_clicked = true;
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    XTestFakeButtonEvent(m_x, 3, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 3, False, CurrentTime);
    XFlush(m_x);
  }
  // Drags the window by the point (its caption: the program's own, or above its top the window
  // manager's title bar) by the distance, as a hand does, and lets go once the window has
  // followed; false when it did not follow within a bounded time.
  bool Drag(Window window, int x, int y, int dx, int dy) {
    AwaitClick();
    Settle(window);
    m_clicked = true;
    const Corner start = Origin(window);
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    const auto pointTo = [&](int px, int py) {
      XTestFakeMotionEvent(m_x, -1, px, py, CurrentTime);
      XFlush(m_x);
    };
    const auto followed = [&](int wantX, int wantY) {
      for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           std::chrono::steady_clock::now() < deadline;) {
        const Corner at = Origin(window);
        if (at.x == wantX && at.y == wantY) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
    };
    pointTo(sx, sy);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XFlush(m_x);
    // Whoever moves the window begins when it gets to the press: the hand keeps moving until the
    // window follows it (a window manager also waits for a few pixels of motion).
    bool began = false;
    for (int nudge = 1; nudge <= 100 && !began; ++nudge) {
      pointTo(sx + nudge, sy + nudge);
      for (int i = 0; i < 5 && !began; ++i) {
        const Corner at = Origin(window);
        began = at.x != start.x || at.y != start.y;
        if (!began) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    bool arrived = began;
    for (int step = 1; step <= 8 && arrived; ++step) {
      pointTo(sx + dx * step / 8, sy + dy * step / 8);
      arrived = followed(start.x + dx * step / 8, start.y + dy * step / 8);
    }
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XFlush(m_x);
    // The mover lets the pointer go when it has taken the release; a click before that is its own.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !PointerIsFree(m_x) && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return arrived;
  }
  // The window's top left corner on the screen.
  std::pair<int, int> Position(Window window) {
    const Corner at = Origin(window);
    return {at.x, at.y};
  }
  // Moves the pointer to a point of the window (a hover).
  void PointAt(Window window, int x, int y) {
    AwaitClick();
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    XFlush(m_x);
  }
  // True while the window is shown.
  bool Shown(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_x, window, &attributes) && attributes.map_state == IsViewable;
  }
  // Width and height of the window.
  std::pair<int, int> Size(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_x, window, &attributes);
    return {attributes.width, attributes.height};
  }
  // How many top-level windows are shown: a pop-up menu has no title to be found by.
  int ViewableCount() {
    int viewable = 0;
    for (Window top : RootChildren()) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(m_x, top, &attributes) && attributes.map_state == IsViewable) ++viewable;
    }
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
    AwaitClick();
    const KeyCode code = XKeysymToKeycode(m_x, symbol);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    XFlush(m_x);
  }
  // ASCII letters, digits and blanks.
  void Type(const std::string& text) {
    for (char c : text) Key(c == ' ' ? XK_space : static_cast<KeySym>(c));
  }

  // True when keys go to the window: it, or a window in it, holds the focus, or the focus follows
  // the pointer (a bare server), or nobody's window takes it (a pop-up).
  bool HoldsFocus(Window window) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    XWindowAttributes a{};
    if (focus == PointerRoot || (XGetWindowAttributes(m_x, window, &a) && a.override_redirect)) return true;
    return focus != None && TopLevelOf(focus) == TopLevelOf(window);
  }

 private:
  std::vector<Window> RootChildren() {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> tops;
    if (XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count) && children)
      tops.assign(children, children + count);
    if (children) XFree(children);
    return tops;
  }
  std::vector<Window> Children(Window window) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> below;
    if (XQueryTree(m_x, window, &root, &parent, &children, &count) && children)
      below.assign(children, children + count);
    if (children) XFree(children);
    return below;
  }
  bool HasProperty(Window window, const char* name) {
    int count = 0;
    Atom* names = XListProperties(m_x, window, &count);
    const Atom wanted = XInternAtom(m_x, name, False);
    bool has = false;
    for (int i = 0; i < count && !has; ++i) has = names[i] == wanted;
    if (names) XFree(names);
    return has;
  }
  // The program's window in a top-level one: a window manager marks the windows it manages
  // (WM_STATE) and puts them into frames of its own; without one, or for a pop-up, it is the window.
  Window ClientOf(Window top, int depth = 0) {
    if (HasProperty(top, "WM_STATE")) return top;
    if (depth < 2)
      for (Window child : Children(top))
        if (const Window client = ClientOf(child, depth + 1); HasProperty(client, "WM_STATE")) return client;
    return top;
  }
  Window FindEmbedded(Window window, const std::string& program, int depth) {
    for (Window child : Children(window)) {
      XClassHint hint{};
      bool match = false;
      if (XGetClassHint(m_x, child, &hint)) {
        match = hint.res_name && program == hint.res_name && HasProperty(child, "_XEMBED_INFO");
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      XWindowAttributes a;
      if (match && depth > 0 && XGetWindowAttributes(m_x, child, &a) && a.map_state == IsViewable) return child;
      if (depth < 5)
        if (const Window found = FindEmbedded(child, program, depth + 1)) return found;
    }
    return 0;
  }

  // The next input after a click comes once the click has been delivered.
  void AwaitClick() {
    if (std::exchange(m_clicked, false)) AwaitClickDelivered(m_x);
  }

  // A window just shown may still be placed by the window manager and given the focus: a click
  // waits (bounded) until it stands still and holds the focus, as a person clicks what they see.
  void Settle(Window window) {
    if (window == m_settled) return;
    m_settled = window;
    Corner last{-1, -1};
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
         std::chrono::steady_clock::now() < deadline;) {
      const Corner at = Origin(window);
      if (at.x == last.x && at.y == last.y && (!Managed() || HoldsFocus(window))) return;
      last = at;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // A window manager runs: it names its check window on the root.
  bool Managed() { return HasProperty(DefaultRootWindow(m_x), "_NET_SUPPORTING_WM_CHECK"); }
  struct Corner {
    int x, y;
  };
  Corner Origin(Window window) {
    Corner at{0, 0};
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &at.x, &at.y, &child);
    return at;
  }
  Window TopLevelOf(Window window) {
    for (Window w = window;;) {
      Window root, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(m_x, w, &root, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root || parent == 0) return w;
      w = parent;
    }
  }
  void PressButton(Window window, int x, int y, unsigned button, int times) {
    AwaitClick();
    Settle(window);
    m_clicked = true;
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
  bool m_clicked = false;  // a click not yet known to be delivered
  Window m_settled = 0;    // the window last clicked, which stood still by then
};

}  // namespace merix_testing
