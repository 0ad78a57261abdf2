// The two slide-in alerts at the work area's bottom-right corner: where each stands when fully in,
// one above the other while both are on screen, how one slides out and hides, what each shows, and
// the log's line when a skin cannot be drawn from.
#include "console_fixture.h"

#include <shell/resources.h>
#include <shell/tray_alert.h>

#include <merix/log.h>
#include <net/testing/log_file.h>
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

// Both alerts on screen at once each show the skin's frame and close box: the edges of the frame
// (the skin's left and bottom edges as they are, its right edge 45 pixels further right) and the
// close box at the top right. Magenta in the skin is transparent, and nothing of it shows: the
// frame's rounded corners have hard edges, where a blend with magenta would be a pink fringe.
TEST_F(AlertStack, BothAlertsShowTheSkinsFrameAndCloseBox) {
  ASSERT_NO_FATAL_FAILURE(Raise(CallTrayAlert(), EvasionTrayAlert(), 2));
  ASSERT_NO_FATAL_FAILURE(Raise(EvasionTrayAlert(), CallTrayAlert(), 1));
  HBITMAP skinBitmap = LoadBitmapResource(IDB_ALERT_SKIN);
  ASSERT_NE(skinBitmap, nullptr);
  BITMAP skin{};
  ASSERT_EQ(GetObjectW(skinBitmap, sizeof skin, &skin), static_cast<int>(sizeof skin));
  const auto skinAt = [&](int x, int y) {
    return static_cast<const uint32_t*>(skin.bmBits)[static_cast<size_t>(y) * skin.bmWidth + x];
  };
  const auto shown = [&](uint32_t pixel) { return (pixel & 0xffffff) == 0xff00ff ? 0xfff0f0f0 : pixel | 0xff000000; };
  const struct Part {
    const char* name;
    RECT area;   // in the alert
    int skinDx;  // the skin's pixel for (x, y) is (x + skinDx, y + skinDy)
    int skinDy;
  } parts[] = {
      {"left edge", {0, 22, 6, 95}, 0, 0},
      {"bottom edge", {6, 95, 30, 100}, 0, 0},
      {"right edge", {TrayAlertWnd::kWidth - 4, 22, TrayAlertWnd::kWidth, 80}, -45, 0},
      {"close box", {TrayAlertWnd::kWidth - 38, 0, TrayAlertWnd::kWidth - 4, 21}, -(TrayAlertWnd::kWidth - 38), 100},
  };
  for (TrayAlertWnd* alert : {&CallTrayAlert(), &EvasionTrayAlert()}) {
    const win::Image picture = win::GetPresentedImage(alert->Window());
    ASSERT_EQ(picture.width, TrayAlertWnd::kWidth);
    ASSERT_EQ(picture.height, TrayAlertWnd::kHeight);
    for (const Part& part : parts) {
      int wrong = 0;
      for (int y = part.area.top; y < part.area.bottom; ++y)
        for (int x = part.area.left; x < part.area.right; ++x)
          wrong += picture.At(x, y) != shown(skinAt(x + part.skinDx, y + part.skinDy));
      EXPECT_EQ(wrong, 0) << (alert == &CallTrayAlert() ? "call" : "evasion") << " alert, " << part.name;
    }
    int pink = 0;
    for (const uint32_t pixel : picture.pixels) {
      const int red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
      pink += red > green + 40 && blue > green + 40;
    }
    EXPECT_EQ(pink, 0) << (alert == &CallTrayAlert() ? "call" : "evasion") << " alert";
  }
  DeleteObject(skinBitmap);
}

// A bitmap is selected into one DC at a time: given a skin that is in another DC already, the alert
// cannot draw its frame, and the log says why.
TEST_F(AlertStack, ASkinInUseElsewhereIsLogged) {
  HANDLE log = AfxLogOpen(L"tolvanemonitor");
  HBITMAP skin = LoadBitmapResource(IDB_ALERT_SKIN);
  HDC elsewhere = CreateCompatibleDC(nullptr);
  ASSERT_NE(SelectObject(elsewhere, skin), nullptr);
  TrayAlertWnd alert(TrayAlertKind::Evasion);
  alert.SetUp(skin, nullptr, frame->m_hWnd, 5);
  EXPECT_TRUE(alert.Create());
  alert.Destroy();
  AfxLogClose(&log);
  DeleteDC(elsewhere);
  DeleteObject(skin);
  const std::string text = ReadLogFile(home, "tolvanemonitor");
  EXPECT_EQ(Occurrences(text, "the skin bitmap cannot be selected, it is in use."), 1) << text;
}

}  // namespace
