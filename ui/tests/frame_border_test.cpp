/*
 * Checks which hit code a frame gives for points near its edges and how a drag there changes the
 * window. Hit codes are asked for directly, while drags go through injected pointer input, so the
 * frame's own press, move and release handling does the resizing. Window, shadow and view sizes
 * are compared after the release. Points are relative to the window, which opens at (100, 100) on
 * the screen.
 */
#include <win/display.h>

#include "frame_fixture.h"

namespace {

using FrameBorder = FrameTest;

// Edge and corner zones differ in depth: x = 3 is still the left edge but x = 6 is client, while a
// corner reaches 12 pixels along both sides. So (11, 11) is top-left although it lies past the
// edge strip, and (12, 3) is plain top.
TEST_F(FrameBorder, HitCodesOfAResizableFrame) {
  frame = MakeFrame(800, 600, true);
  struct Case {
    int x, y;
    LRESULT code;
  } cases[] = {
      {3, 300, HTLEFT},     {8, 8, HTTOPLEFT},      {400, 2, HTTOP},      {797, 300, HTRIGHT},
      {400, 597, HTBOTTOM}, {5, 595, HTBOTTOMLEFT}, {795, 5, HTTOPRIGHT}, {795, 595, HTBOTTOMRIGHT},
      {400, 300, HTCLIENT}, {6, 300, HTCLIENT},     {400, 594, HTCLIENT}, {11, 11, HTTOPLEFT},
      {12, 3, HTTOP},
  };
  for (const Case& c : cases) EXPECT_EQ(frame->BorderHitTest(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(FrameBorder, AFrameThatIsNotResizableIsClientEverywhere) {
  frame = MakeFrame(800, 600, false);
  for (POINT p : {POINT{0, 0}, POINT{3, 300}, POINT{799, 599}, POINT{400, 1}})
    EXPECT_EQ(frame->BorderHitTest(p.x, p.y), HTCLIENT) << p.x << "," << p.y;
  EXPECT_EQ(SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(100 + 3, 100 + 300)), HTCAPTION)
      << "the background moves the window instead";
}

TEST_F(FrameBorder, ABorderIsClientAreaForTheWindowLayer) {
  frame = MakeFrame(800, 600, true);
  // WM_NCHITTEST carries screen coordinates, hence the added 100. The border must answer HTCLIENT
  // here so that the press arrives as a client mouse message.
  EXPECT_EQ(SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(100 + 3, 100 + 300)), HTCLIENT);
  EXPECT_EQ(SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(100 + 400, 100 + 300)), HTCAPTION);
}

// A press at (px, py) in the window, a move by (dx, dy), and where the 800 x 600 frame at
// (100, 100) ends up with a minimum of 640 x 480.
TEST_F(FrameBorder, DraggingABorderResizesDownToTheMinimumSize) {
  struct Case {
    const char* what;
    int px, py, dx, dy;
    RECT expected;
  } cases[] = {
      {"left, a little", 3, 300, 50, 0, {150, 100, 900, 700}},
      {"left, far right stops at the minimum", 3, 300, 700, 0, {260, 100, 900, 700}},
      {"left, outwards", 3, 300, -60, 0, {40, 100, 900, 700}},
      {"right, far left", 797, 300, -700, 0, {100, 100, 740, 700}},
      {"top, far down", 400, 2, 0, 500, {100, 220, 900, 700}},
      {"bottom, grows", 400, 597, 0, 40, {100, 100, 900, 740}},
      {"top-left corner", 8, 8, 30, 20, {130, 120, 900, 700}},
      {"bottom-right corner, far in", 795, 595, -500, -500, {100, 100, 740, 580}},
      {"top-right corner", 795, 5, 10, -10, {100, 90, 910, 700}},
      {"bottom-left corner", 5, 595, -10, 10, {90, 100, 900, 710}},
  };
  // The edge opposite the dragged one stays put, also when the minimum stops the drag. Left by
  // +700 would put the edge at 800, leaving a width of 100, so it stops at 900 - 640 = 260. Top by
  // +500 stops at 700 - 480 = 220.
  for (const Case& c : cases) {
    frame = MakeFrame(800, 600, true);
    // The pointer has to be in place first, since an injected button press carries no position.
    MoveTo(c.px, c.py);
    Press(true);
    ASSERT_TRUE(frame->IsResizing()) << c.what;
    MoveTo(c.px + c.dx, c.py + c.dy);
    Press(false);
    EXPECT_FALSE(frame->IsResizing());
    RECT rc;
    GetWindowRect(frame->m_hWnd, &rc);
    EXPECT_EQ(rc.left, c.expected.left) << c.what;
    EXPECT_EQ(rc.top, c.expected.top) << c.what;
    EXPECT_EQ(rc.right, c.expected.right) << c.what;
    EXPECT_EQ(rc.bottom, c.expected.bottom) << c.what;
    RECT shadow;
    GetWindowRect(frame->GetShadow()->m_hWnd, &shadow);
    EXPECT_EQ(shadow.left, rc.left - 9) << c.what;
    EXPECT_EQ(shadow.bottom, rc.bottom + 15) << c.what;
    EXPECT_EQ(frame->GetWidth(), rc.right - rc.left) << "the tree follows the window";
    // Each case needs a fresh frame at the starting position, so the old window goes before the
    // next is made.
    DestroyWindow(frame->m_hWnd);
    frame.Reset();
    Pump();
  }
}

TEST_F(FrameBorder, ResizableFramesTellTheSystemTheirMinimumTrackingSize) {
  frame = MakeFrame(800, 600, true);
  frame->SetMinSize(300, 480);
  MINMAXINFO info{};
  SendMessageW(frame->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 300);
  EXPECT_EQ(info.ptMinTrackSize.y, 480);
}

}  // namespace
