/*
 * Exercises window placement: stacking of topmost and owned windows, the messages around a move,
 * maximising and minimising, child coordinates, deferred batches, and window text and styles. The
 * tests act through the public window calls and read the outcome back through queries or through
 * the messages the fixture recorded. The work area is state shared between tests, so those that
 * change it leave it at 1920 by 1040.
 */
#include "recorder.h"

#include <cstdlib>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class WindowPos : public WindowTest {};

TEST_F(WindowPos, TopmostStaysAboveAndOwnedStayAboveTheirOwner) {
  HWND owner = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND owned = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, owner);
  HWND topmost = rec.Create(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND other = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // All four windows cover this point and other was created last, so the hit shows that a new
  // ordinary window goes below a topmost one.
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), topmost);
  // Raising the owner takes its owned window along but does not pass the topmost one. From the top
  // the order is then topmost, owned, owner, other.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), owned) << "the owned window comes right above its owner";
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  SetWindowPos(owner, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), nullptr);
}

TEST_F(WindowPos, ChangingMessagesMayAlterTheMove) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 100, 100);
  // The handler edits the WINDOWPOS before the move is carried out: of the requested 300 by 300
  // only the width becomes 50.
  rec.handlers[WM_WINDOWPOSCHANGING] = [](HWND, UINT, WPARAM, LPARAM lp, LRESULT*) {
    auto* wp = reinterpret_cast<WINDOWPOS*>(lp);
    wp->cx = 50;
    return true;
  };
  // Drops the messages of creation, so that the exact list compared below holds just those of the
  // move.
  rec.Clear();
  SetWindowPos(hwnd, nullptr, 10, 20, 300, 300, SWP_NOZORDER);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 50);
  EXPECT_EQ(rc.bottom - rc.top, 300);
  EXPECT_EQ(rec.MessagesOf(hwnd), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
}

TEST_F(WindowPos, MaximiseTakesTheWorkAreaAndRestoreGivesTheOldRectangleBack) {
  win::SetWorkArea(RECT{0, 0, 1600, 860});
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 30, 40, 200, 100);
  ShowWindow(hwnd, SW_MAXIMIZE);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right, 1600);
  EXPECT_EQ(rc.bottom, 860);
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_EQ(rec.Of(hwnd, WM_SIZE).back().wParam, SIZE_MAXIMIZED);
  ShowWindow(hwnd, SW_RESTORE);
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 30);
  // The old left edge 30 plus the old width 200.
  EXPECT_EQ(rc.right, 230);
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_EQ(area.right, 1600);
  win::SetWorkArea(RECT{0, 0, 1920, 1040});
}

TEST_F(WindowPos, AGivenWorkAreaIsAPartOfTheDisplaysInPixelsOrShares) {
  // Shares are taken of this area: 50% of 1920 is 960 and 50% of 1040 is 520.
  win::SetWorkArea(RECT{0, 0, 1920, 1040});
  struct Case {
    const char* given;
    // The text gives x, y, width and height, while this holds edges: 10,20,300,400 becomes right
    // 310 and bottom 420.
    RECT area;
  };
  const Case cases[] = {
      {"0,0,50%,100%", {0, 0, 960, 1040}},   {"50%,50%,50%,50%", {960, 520, 1920, 1040}},
      {"10,20,300,400", {10, 20, 310, 420}}, {"10,20,300", {0, 0, 1920, 1040}},  // a part missing: the display's
      {"0,0,0,400", {0, 0, 1920, 1040}},                                         // nothing wide
      {"left", {0, 0, 1920, 1040}},
  };
  for (const Case& c : cases) {
    // The variable changes between queries of one process, so the cases pass only if it is read
    // afresh for each query.
    setenv("TOLVANE_WORK_AREA", c.given, 1);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(area.left, c.area.left) << c.given;
    EXPECT_EQ(area.top, c.area.top) << c.given;
    EXPECT_EQ(area.right, c.area.right) << c.given;
    EXPECT_EQ(area.bottom, c.area.bottom) << c.given;
  }
  // Left set, the variable would still govern the work area in later tests of this process.
  unsetenv("TOLVANE_WORK_AREA");
}

TEST_F(WindowPos, MinimiseKeepsTheWindowVisibleAndReportsIt) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  // Minimising keeps the window's visible style, so both checks hold together; what the window
  // loses is its activation.
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(rec.Of(hwnd, WM_SIZE).back().wParam, SIZE_MINIMIZED);
  EXPECT_NE(GetActiveWindow(), hwnd);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_EQ(GetActiveWindow(), hwnd);
}

TEST_F(WindowPos, ChildWindowsLiveInTheirParentsCoordinates) {
  HWND parent = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  // The position counts from the parent's client origin, which for a borderless popup is its
  // corner: 100 + 10 = 110 across and 100 + 20 = 120 down.
  HWND child = rec.Create(0, WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, parent);
  RECT rc;
  GetWindowRect(child, &rc);
  EXPECT_EQ(rc.left, 110);
  EXPECT_EQ(rc.top, 120);
  POINT pt{0, 0};
  ClientToScreen(child, &pt);
  EXPECT_EQ(pt.x, 110);
  EXPECT_EQ(WindowFromPoint(POINT{115, 125}), child);
  EXPECT_EQ(WindowFromPoint(POINT{105, 105}), parent);
  EXPECT_TRUE(IsChild(parent, child));
  ShowWindow(parent, SW_HIDE);
  // The child's own style is unchanged, but a window counts as visible only while its ancestors
  // are visible too.
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowPos, DeferredMovesApplyInOrder) {
  HWND a = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HDWP batch = BeginDeferWindowPos(2);
  // The call may return a different handle, so each result must replace batch.
  batch = DeferWindowPos(batch, a, HWND_TOP, 5, 5, 20, 20, SWP_NOACTIVATE);
  // Placing b after a relies on the entry before it having raised a to the top.
  batch = DeferWindowPos(batch, b, a, 0, 0, 30, 30, SWP_NOACTIVATE);
  ASSERT_TRUE(EndDeferWindowPos(batch));
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b) << "b goes directly below a";
  RECT rc;
  GetWindowRect(b, &rc);
  EXPECT_EQ(rc.right, 30);
}

TEST_F(WindowPos, TextStylesAndUserData) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  SetWindowTextW(hwnd, L"呼叫网管");
  // Room for two characters and the terminating null, so the title of four comes back as two while
  // its length is still reported as 4.
  wchar_t buf[3];
  EXPECT_EQ(GetWindowTextW(hwnd, buf, 3), 2) << "cut to the buffer";
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 4);
  EXPECT_EQ(FindWindowW(L"recorder", L"呼叫网管"), hwnd);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1234);
  // The old style is read first so that its other bits survive.
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

}  // namespace
