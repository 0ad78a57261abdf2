// What a person does on a desktop, through the GTK display: windows dragged by their caption or
// moved by others, and the keyboard after pop-ups. Built twice: on a bare X server, and with a
// window manager (TOLVANE_WITH_WINDOW_MANAGER).
#include <win/clipboard.h>

// Last: Xlib's macros (None, Status...) would break the headers above.
#include "real_display.h"

#include <chrono>

namespace {

#if TOLVANE_WITH_WINDOW_MANAGER
#define DESK OpenboxDesk
#else
#define DESK BareDesk
#endif

class DESK : public wintest::RealDisplay<TOLVANE_WITH_WINDOW_MANAGER != 0> {
 protected:
  static constexpr int kCaption = 30;

  // A top-level window whose top 30 pixels are its caption, with a title to find it by on the X side.
  HWND CreateTop(const wchar_t* title, int x, int y, int width, int height) {
    rec.handlers[WM_NCHITTEST] = [](HWND h, UINT, WPARAM, LPARAM lParam, LRESULT* result) {
      RECT rc;
      GetWindowRect(h, &rc);
      if (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) return false;
      *result = GET_Y_LPARAM(lParam) - rc.top < kCaption ? HTCAPTION : HTCLIENT;
      return true;
    };
    HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, x, y, width, height);
    SetWindowTextW(hwnd, title);
    return hwnd;
  }
  POINT LayerPosition(HWND hwnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    return POINT{rc.left, rc.top};
  }
  // Until the window is shown on the X side and the layer has it where the display has it.
  ::testing::AssertionResult Settled(HWND hwnd, Window* xwindow) {
    const bool settled = PumpUntil([&] {
      *xwindow = XWindowOf(hwnd);
      if (!*xwindow) return false;
      const POINT x = XPosition(*xwindow), layer = LayerPosition(hwnd);
      return x.x == layer.x && x.y == layer.y;
    });
    if (settled) return ::testing::AssertionSuccess();
    const POINT x = *xwindow ? XPosition(*xwindow) : POINT{-1, -1}, layer = LayerPosition(hwnd);
    return ::testing::AssertionFailure() << "shown at " << x.x << "," << x.y << ", the layer has it at " << layer.x
                                         << "," << layer.y;
  }
  // Every call queued for the display's thread before this one has run.
  void DisplayCaughtUp(HWND hwnd) {
    ASSERT_TRUE(OpenClipboard(hwnd));
    GetClipboardData(CF_UNICODETEXT);
    CloseClipboard();
  }
};

TEST_F(DESK, AWindowIsWhereItsLastDragOrMoveLeftIt) {
  HWND top = CreateTop(L"dragged", 100, 100, 300, 200);
  HWND button = rec.Create(0, WS_CHILD | WS_VISIBLE, 20, 60, 80, 40, top, L"RecorderPlain");
  Window xwindow = 0;
  ASSERT_TRUE(Settled(top, &xwindow));
  const POINT start = XPosition(xwindow);

  // A drag by the caption, in steps, released where it ends.
  MovePointer(start.x + 150, start.y + 15);
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(top, WM_NCLBUTTONDOWN).empty(); }));
  DisplayCaughtUp(top);
  // A window manager begins the move when it gets to the request, and motions made before its
  // grab are not its own. A hand keeps moving: the pointer is nudged until the window follows.
  int nudge = 0;
  auto lastNudge = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] {
    if (XPosition(xwindow).x != start.x) return true;
    if (std::chrono::steady_clock::now() - lastNudge > std::chrono::milliseconds(100)) {
      lastNudge = std::chrono::steady_clock::now();
      MovePointer(start.x + 150 + ++nudge, start.y + 15);
    }
    return false;
  })) << "the drag never began";
  // Steps in bursts: a person's drag is faster than the answers to it.
  for (int step = 2; step <= 12; step += 2) {
    MovePointer(start.x + 150 + 10 * step - 10, start.y + 15 + 6 * step - 6);
    MovePointer(start.x + 150 + 10 * step, start.y + 15 + 6 * step);
    EXPECT_TRUE(PumpUntil([&] {
      return XPosition(xwindow).x == start.x + 10 * step && XPosition(xwindow).y == start.y + 6 * step;
    })) << "the window did not follow the drag: "
        << XPosition(xwindow).x << "," << XPosition(xwindow).y;
  }
  Button(false);
  ASSERT_TRUE(PointerFree()) << "the drag never ended";
  EXPECT_TRUE(Settled(top, &xwindow));

  // A click lands on the control that is under it on the screen.
  const POINT dropped = XPosition(xwindow);
  Click(dropped.x + 20 + 40, dropped.y + 60 + 20);
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(button, WM_LBUTTONUP).empty(); }));
  const auto down = rec.Of(button, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 40);
  EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), 20);

  // Moved by someone else (the window manager, xdotool windowmove): the layer follows again.
  Fake([&] { XMoveWindow(m_x, xwindow, dropped.x + 200, dropped.y + 150); });
  ASSERT_TRUE(PumpUntil([&] { return XPosition(xwindow).x != dropped.x; }));
  EXPECT_TRUE(Settled(top, &xwindow));

  // A size change of its own keeps it there.
  const POINT moved = XPosition(xwindow);
  SetWindowPos(top, nullptr, 0, 0, 340, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  XWindowAttributes attributes{};
  ASSERT_TRUE(PumpUntil([&] { return XGetWindowAttributes(m_x, xwindow, &attributes) && attributes.width == 340; }));
  wintest::Recorder::Pump();
  EXPECT_EQ(XPosition(xwindow).x, moved.x);
  EXPECT_EQ(XPosition(xwindow).y, moved.y);
  EXPECT_EQ(LayerPosition(top).x, moved.x);
  EXPECT_EQ(LayerPosition(top).y, moved.y);
  DestroyWindow(top);
}

// The release came before the move could start: the window stays, and the next click is a click.
TEST_F(DESK, AShortClickOnTheCaptionLeavesTheWindowInPlace) {
  HWND top = CreateTop(L"clicked", 100, 100, 300, 200);
  HWND other = CreateTop(L"other", 500, 100, 200, 200);
  Window xwindow = 0, xother = 0;
  ASSERT_TRUE(Settled(top, &xwindow));
  ASSERT_TRUE(Settled(other, &xother));
  const POINT start = XPosition(xwindow), beside = XPosition(xother);

  Click(start.x + 150, start.y + 15);
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(top, WM_NCLBUTTONDOWN).empty(); }));
  DisplayCaughtUp(top);
  EXPECT_TRUE(PointerFree()) << "a move began after the button was up";
  MovePointer(start.x + 120, start.y + 100);
  Click(beside.x + 100, beside.y + 100);
  EXPECT_TRUE(PumpUntil([&] { return !rec.Of(other, WM_LBUTTONUP).empty(); }))
      << "the click went to a move that should never have started";
  EXPECT_EQ(XPosition(xwindow).x, start.x);
  EXPECT_EQ(XPosition(xwindow).y, start.y);
  EXPECT_EQ(LayerPosition(top).x, start.x);
  EXPECT_EQ(LayerPosition(top).y, start.y);
  DestroyWindow(other);
  DestroyWindow(top);
}

// Clicks in a row on two controls, the next as soon as the last was delivered, as the programs'
// road tests click: each control gets its own press and release where it was clicked. A window
// manager holds each press a moment, and what the X server took meanwhile comes with the pointer's
// place by then; the driver's next click waits for the last one.
TEST_F(DESK, ClicksInARowEachReachTheControlUnderThem) {
  HWND top = CreateTop(L"controls", 100, 100, 300, 200);
  const struct {
    HWND control;
    POINT at;
  } clicks[] = {{rec.Create(0, WS_CHILD | WS_VISIBLE, 20, 60, 80, 40, top, L"RecorderPlain"), {10, 10}},
                {rec.Create(0, WS_CHILD | WS_VISIBLE, 180, 60, 80, 40, top, L"RecorderPlain"), {30, 20}},
                {rec.Create(0, WS_CHILD | WS_VISIBLE, 20, 120, 80, 40, top, L"RecorderPlain"), {50, 30}}};
  Window xwindow = 0;
  ASSERT_TRUE(Settled(top, &xwindow));
  merix_testing::XDesk desk(m_server->Name());
  ASSERT_TRUE(desk.Open());
  for (const auto& click : clicks) {
    RECT rc;
    GetWindowRect(click.control, &rc);
    const POINT origin = LayerPosition(top);
    desk.Click(xwindow, rc.left - origin.x + click.at.x, rc.top - origin.y + click.at.y);
  }
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(clicks[2].control, WM_LBUTTONUP).empty(); }));
  for (const auto& click : clicks)
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
      const auto seen = rec.Of(click.control, message);
      ASSERT_EQ(seen.size(), 1u) << "control at " << click.at.x << "," << click.at.y << ", message " << message;
      EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), click.at.x);
      EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), click.at.y);
    }
  DestroyWindow(top);
}

// A pop-up (a context menu, a tip, a combo list, a message box) has no owner; when it hides, the
// window beneath takes the keys again, and a pop-up shown right after keeps them.
TEST_F(DESK, KeysReachTheWindowBeneathAPopUpThatHid) {
  HWND main = CreateTop(L"main", 100, 100, 300, 200);
  Window xmain = 0;
  ASSERT_TRUE(Settled(main, &xmain));
  Click(250, 200);
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(main, WM_LBUTTONUP).empty(); }));
  ASSERT_TRUE(HasXFocus(main));
  ASSERT_EQ(GetFocus(), main);
  auto popUp = [&](const wchar_t* title) {
    HWND popup = rec.Create(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WS_POPUP, 150, 150, 120, 80);
    SetWindowTextW(popup, title);
    ShowWindow(popup, SW_SHOW);
    SetForegroundWindow(popup);
    SetFocus(popup);
    return popup;
  };
  auto keyReaches = [&](HWND hwnd, KeySym key, WPARAM vk) {
    rec.Clear();
    Tap(key);
    return PumpUntil([&] {
      for (const auto& seen : rec.seen)
        if (seen.msg == WM_KEYUP && seen.wParam == vk) return seen.hwnd == hwnd;
      return false;
    });
  };

  HWND menu = popUp(L"menu");
  EXPECT_TRUE(keyReaches(menu, XK_Down, VK_DOWN));
  ShowWindow(menu, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), main);
  // A key typed while the desktop hands the X focus on may go nowhere; after that it reaches the window.
  ASSERT_TRUE(HasXFocus(main));
  EXPECT_TRUE(keyReaches(main, XK_a, 'A')) << "the keyboard went dead with the pop-up";

  // One pop-up hides and the next shows at once (a menu item opens a message box): the hand-over
  // to the window beneath, late on a busy desktop, takes nothing from the new one.
  HWND again = popUp(L"again");
  ShowWindow(again, SW_HIDE);
  HWND box = popUp(L"box");
  EXPECT_TRUE(keyReaches(box, XK_Return, VK_RETURN));
  EXPECT_EQ(GetActiveWindow(), box);
  // Keys the X server gave the box's window before the display took it down go with it.
  const Window xbox = XWindowOf(box);
  DestroyWindow(box);
  EXPECT_EQ(GetActiveWindow(), main);
  XWindowAttributes attributes{};
  ASSERT_TRUE(PumpUntil([&] { return !XGetWindowAttributes(m_x, xbox, &attributes); }));
  ASSERT_TRUE(HasXFocus(main));
  EXPECT_TRUE(keyReaches(main, XK_b, 'B'));
  DestroyWindow(again);
  DestroyWindow(menu);
  DestroyWindow(main);
}

// A click on the bare desktop (no window under it, ours or another program's) takes the activation
// from the program, as the desktop does on Windows, although X leaves the focus where it was: a
// pop-up that ends when it loses the focus ends. No window takes the click; the next click on a
// window activates it again.
TEST_F(DESK, AClickOnTheBareDesktopTakesTheActivation) {
  HWND main = CreateTop(L"beneath", 100, 100, 300, 200);
  Window xmain = 0;
  ASSERT_TRUE(Settled(main, &xmain));
  HWND popup = rec.Create(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WS_POPUP, 150, 150, 120, 80);
  SetWindowTextW(popup, L"popup");
  ShowWindow(popup, SW_SHOW);
  SetForegroundWindow(popup);
  SetFocus(popup);
  Window xpopup = 0;
  ASSERT_TRUE(Settled(popup, &xpopup));
  ASSERT_TRUE(HasXFocus(popup));
  rec.Clear();

  MovePointer(950, 700);
  ASSERT_TRUE(PumpUntil([&] { return WindowUnderPointer() == None; })) << "a window stands there";
  Button(true);
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr; })) << "the desktop never took the activation";
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(rec.Of(popup, WM_KILLFOCUS).size(), 1u);
  for (HWND w : {main, popup})
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN}) EXPECT_TRUE(rec.Of(w, message).empty());
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0) << "the click is over";

  const POINT at = XPosition(xmain);
  Click(at.x + 250, at.y + 150);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == main; }));
  DestroyWindow(popup);
  DestroyWindow(main);
}

}  // namespace
