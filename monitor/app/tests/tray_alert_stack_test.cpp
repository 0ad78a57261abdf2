// The two slide-in alerts at the work area's bottom-right corner: where each stands when fully in,
// one above the other while both are on screen, and how one slides out and hides.
#include "console_fixture.h"

#include <shell/tray_alert.h>

#include <win/display.h>
#include <win/system.h>

namespace {

constexpr RECT kWorkArea{0, 0, 1920, 1040};
constexpr int kLeft = 1920 - TrayAlertWnd::kWidth;

class AlertStack : public ConsoleFrameFixture {
 protected:
  void SetUp() override {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_usual, 0);
    win::SetWorkArea(kWorkArea);
    ConsoleFrameFixture::SetUp();
  }
  void TearDown() override {
    ConsoleFrameFixture::TearDown();
    win::SetWorkArea(m_usual);
  }

  static RECT RectOf(const TrayAlertWnd& alert) {
    RECT r{};
    GetWindowRect(alert.Window(), &r);
    return r;
  }
  // Raised as the pages raise it, and slid fully in; the slide-in's timer then has nothing left to do.
  void Raise(TrayAlertWnd& alert, const TrayAlertWnd& other, int count) {
    ShowCountInAlert(alert, other, count, frame->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return alert.SlideOffset() > alert.Level() * TrayAlertWnd::kHeight; }));
    KillTimer(alert.Window(), TrayAlertWnd::kSlideInTimer);
  }
  static void ExpectAt(const TrayAlertWnd& alert, int top) {
    const RECT r = RectOf(alert);
    EXPECT_EQ(r.left, kLeft);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.bottom, top + TrayAlertWnd::kHeight);
    EXPECT_TRUE(IsWindowVisible(alert.Window()));
  }

 private:
  RECT m_usual{};
};

TEST_F(AlertStack, TheFirstAlertComesUpFromBelowTheCorner) {
  TrayAlertWnd& calls = CallTrayAlert();
  ShowCountInAlert(calls, EvasionTrayAlert(), 2, frame->m_hWnd);
  EXPECT_EQ(calls.Level(), 1);
  SendMessageW(calls.Window(), WM_TIMER, TrayAlertWnd::kSlideInTimer, 0);  // the first step: 5 pixels in
  ExpectAt(calls, 1040 - 5);
  EXPECT_FALSE(calls.IsHidden());
  ASSERT_TRUE(PumpUntil([&] { return calls.SlideOffset() > TrayAlertWnd::kHeight; }));
  ExpectAt(calls, 1040 - 105);
}

// The second alert stands above the first; an update of either leaves both where they are, and
// once the corner is free the next alert to come takes it.
TEST_F(AlertStack, TwoAlertsAtOnceStandOneAboveTheOther) {
  TrayAlertWnd& calls = CallTrayAlert();
  TrayAlertWnd& evasion = EvasionTrayAlert();
  ASSERT_NO_FATAL_FAILURE(Raise(calls, evasion, 2));
  ASSERT_NO_FATAL_FAILURE(Raise(evasion, calls, 1));
  EXPECT_EQ(evasion.Level(), 2);
  ExpectAt(calls, 935);
  ExpectAt(evasion, 835);
  ASSERT_NO_FATAL_FAILURE(Raise(calls, evasion, 3));  // a new call while both are shown
  ASSERT_NO_FATAL_FAILURE(Raise(evasion, calls, 2));
  EXPECT_EQ(calls.CountText(), L"3");
  ExpectAt(calls, 935);
  ExpectAt(evasion, 835);
  SendMessageW(calls.Window(), WM_CLOSE, 0, 0);  // as its close box
  ASSERT_TRUE(calls.IsHidden());
  ASSERT_NO_FATAL_FAILURE(Raise(calls, evasion, 4));
  EXPECT_EQ(calls.Level(), 1) << "the corner is free";
  ExpectAt(calls, 935);
  ExpectAt(evasion, 835);
}

// Sliding out, the alert keeps its bottom edge on the work area's bottom and loses a pixel of
// height a tick, then hides and comes back in the corner.
TEST_F(AlertStack, AnAlertSlidesOutDownwardsAndHides) {
  TrayAlertWnd& calls = CallTrayAlert();
  ASSERT_NO_FATAL_FAILURE(Raise(calls, EvasionTrayAlert(), 2));
  int ticks = 0;
  while (!calls.IsHidden() && ticks < 200) {
    const int offset = calls.SlideOffset();
    SendMessageW(calls.Window(), WM_TIMER, TrayAlertWnd::kSlideOutTimer, 0);
    ++ticks;
    if (calls.IsHidden()) break;
    const RECT r = RectOf(calls);
    ASSERT_EQ(r.top, 1040 - (offset - 1)) << "tick " << ticks;
    ASSERT_EQ(r.bottom, std::max(1040, r.top)) << "tick " << ticks;
  }
  EXPECT_EQ(ticks, 105 + 2) << "105 pixels down, past the edge, then hidden";
  EXPECT_FALSE(IsWindowVisible(calls.Window()));
  EXPECT_EQ(calls.Level(), 1);
  ASSERT_NO_FATAL_FAILURE(Raise(calls, EvasionTrayAlert(), 3));
  ExpectAt(calls, 935);
}

}  // namespace
