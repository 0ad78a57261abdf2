// The console's main window on the headless display: the tray menu's "显示主界面", a failed start
// of its threads told to the user, the rounded corner, the strips' text combos kept in step, the
// alerts dragged out of the way and what the console's log is told.
#include "console_fixture.h"

#include <shell/console_messages.h>
#include <shell/tray_alert.h>

#include <merix/log.h>
#include <net/testing/log_file.h>
#include <ui/canvas.h>
#include <ui/combo_box.h>
#include <ui/fonts.h>
#include <win/display.h>
#include <win/system.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class MainFrameTest : public ConsoleFrameFixture {
 protected:
  std::vector<std::wstring> Offered(const CastBottomPanel& panel) {
    std::vector<std::wstring> texts;
    for (const ComboxItem& item : panel.m_textCombo->GetList()->GetItems()) texts.push_back(item.text);
    return texts;
  }
  // Presses at a client point of the window, moves the pointer by (dx, dy) and releases.
  static void Drag(HWND window, int x, int y, int dx, int dy) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    win::InjectMouseMove(at.x, at.y);
    win::InjectMouseButton(win::MouseButton::Left, true);
    Pump();
    win::InjectMouseMove(at.x + dx, at.y + dy);
    Pump();
    win::InjectMouseButton(win::MouseButton::Left, false);
    Pump();
  }
  static RECT RectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
  }
};

TEST_F(MainFrameTest, TheTrayMenusShowItemBringsTheSeatCallPageToTheFront) {
  ShowWindow(frame->m_hWnd, SW_HIDE);
  ASSERT_TRUE(frame->m_mainView->m_chargePage->IsVisible());
  win::InjectMouseMove(300, 300);  // the menu opens at the pointer
  During([] {
    win::InjectMouseMove(310, 310);  // its first item, "显示主界面"
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
  });
  frame->OnTrayNotify(WM_RBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(frame->m_hWnd));
  EXPECT_EQ(frame->m_mainView->m_tabBar->GetSelected(), 1);
  EXPECT_TRUE(frame->m_mainView->m_callPage->IsVisible());
  EXPECT_FALSE(frame->m_mainView->m_chargePage->IsVisible());
}

// A text played on one page's strip is offered on the other's as soon as that page is shown, and a
// text deleted there is no longer offered back here.
TEST_F(MainFrameTest, EachPagesStripOffersTheTextsPlayedOrDeletedOnTheOther) {
  CastBottomPanel& calls = *frame->m_mainView->m_callPage->m_castPanel;
  CastBottomPanel& casts = *frame->m_mainView->m_castPage->m_castPanel;
  frame->m_mainView->SwitchTab(1);
  calls.m_textCombo->SetText(L"请安静");
  calls.OnPlayText();
  EXPECT_TRUE(Offered(casts).empty());
  frame->m_mainView->SwitchTab(2);
  EXPECT_EQ(Offered(casts), std::vector<std::wstring>{L"请安静"});
  casts.m_textCombo->SetText(L"请安静");
  casts.OnDeleteTextVoice();
  frame->m_mainView->SwitchTab(1);
  EXPECT_TRUE(Offered(calls).empty());
}

TEST_F(MainFrameTest, TheMainViewsCornersAreRounded) {
  frame->Redraw();
  const auto pixel = [&](int x, int y) {
    Gdiplus::Color color;
    frame->GetCanvas()->GetBitmap()->GetPixel(x, y, &color);
    return color.GetValue();
  };
  const int w = frame->GetWidth(), h = frame->GetHeight();
  EXPECT_EQ(pixel(w - 1, h - 1) >> 24, 0u) << "the bottom right corner is cut";
  EXPECT_EQ(pixel(w - 2, h - 1) >> 24, 0u);
  EXPECT_EQ(pixel(w - 10, h - 1) >> 24, 0xffu) << "the border";
  EXPECT_EQ(pixel(w - 1, h - 10) >> 24, 0xffu);
  EXPECT_EQ(pixel(w / 2, h / 2) >> 24, 0xffu);
}

TEST_F(MainFrameTest, AnAlertCanBeDraggedAwayAndSlidesOutWhereItWasPut) {
  TrayAlertWnd& alert = CallTrayAlert();
  alert.SetText(L"3");
  ASSERT_TRUE(PumpUntil([&] { return alert.SlideOffset() > TrayAlertWnd::kHeight; }));  // fully in
  const HWND window = alert.Window();
  const RECT before = RectOf(window);
  Drag(window, 60, 35, -300, -200);  // on no item
  const RECT after = RectOf(window);
  EXPECT_EQ(after.left, before.left - 300);
  EXPECT_EQ(after.top, before.top - 200);
  EXPECT_TRUE(alert.IsDragged());
  SendMessageW(window, WM_TIMER, TrayAlertWnd::kSlideOutTimer, 0);  // one step of the slide-out
  const RECT sliding = RectOf(window);
  EXPECT_EQ(sliding.left, after.left);
  EXPECT_EQ(sliding.top, after.top + 1) << "it shrinks where it is";
  // Hidden, it comes back at the corner.
  SendMessageW(window, WM_CLOSE, 0, 0);
  alert.SetText(L"4");
  ASSERT_TRUE(PumpUntil([&] { return alert.SlideOffset() > TrayAlertWnd::kHeight; }));
  EXPECT_EQ(RectOf(window).left, before.left);
  EXPECT_FALSE(alert.IsDragged());
}

// The call alert's line "当前有N人在呼叫网管." keeps every digit of a count a café may see.
TEST_F(MainFrameTest, TheCallAlertsCountFitsWithoutBeingCut) {
  TrayAlertWnd& alert = CallTrayAlert();
  UICanvas scratch(10, 10);
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  const auto width = [&](const std::wstring& text) { return scratch.MeasureText(font.get(), text).Width; };
  for (const int count : {1, 9, 42, 100, 999, 1000, 12345}) {
    SCOPED_TRACE(count);
    const std::wstring text = std::to_wstring(count);
    alert.UpdateText(text);
    ASSERT_EQ(alert.CountText(), text);
    const RECT prefix = alert.PartRect(0), number = alert.PartRect(1), suffix = alert.PartRect(2);
    const int numberWidth = number.right - number.left;
    EXPECT_GE(numberWidth, width(text)) << "the count is cut";
    const int numberStart = number.left + (numberWidth - width(text)) / 2;  // drawn centred
    EXPECT_GE(prefix.left, 0);
    EXPECT_LE(prefix.left + width(L"当前有"), numberStart);
    EXPECT_GE(suffix.left, number.right);
    EXPECT_LE(suffix.left + width(L"人在呼叫网管."), TrayAlertWnd::kWidth);
  }
}

// A frame whose threads do not run: as if started (what the test sends is all it learns), or failed.
class FrameOnItsOwn : public CUIMainFrame {
 public:
  FrameOnItsOwn(ConsoleContext& context, ConsoleWorkers& workers, bool started)
      : CUIMainFrame(context, workers), m_started(started) {}

 protected:
  bool StartWorkers() override { return m_started; }

 private:
  bool m_started;
};

class FrameOnItsOwnTest : public ConsoleFixture {
 protected:
  void Open(bool started) {
    frame = UIRefPtr<CUIMainFrame>(new FrameOnItsOwn(*context, workers, started));
    ASSERT_TRUE(frame->Create(100, 100, 800, 560, L"QelvoOrvessa", WS_POPUP, WS_EX_APPWINDOW));
  }
  void TearDown() override {
    if (frame && frame->m_hWnd) DestroyWindow(frame->m_hWnd);
    frame.Reset();
    ConsoleFixture::TearDown();
  }

  ConsoleWorkers workers;
  UIRefPtr<CUIMainFrame> frame;
};

TEST_F(FrameOnItsOwnTest, ThreadsThatCannotStartAreToldToTheUser) {
  std::wstring shown;
  CloseNextMessageBox(shown);
  ASSERT_NO_FATAL_FAILURE(Open(false));
  EXPECT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, L"控制台的后台线程无法启动，连接状态将不会更新，请重新启动控制台。");
}

TEST_F(FrameOnItsOwnTest, TheVoiceServicesReachAndLossAreLoggedOnceEach) {
  HANDLE log = AfxLogOpen(L"tolvanemonitor");
  ASSERT_NO_FATAL_FAILURE(Open(true));
  for (WPARAM reached : {0, 0, 1, 1, 1, 0, 0, 1}) SendMessageW(frame->m_hWnd, WM_VOICE_LINK_STATE, reached, 0);
  AfxLogClose(&log);
  const std::string text = ReadLogFile(home, "tolvanemonitor");
  const std::string service = "voice service 127.0.0.1:" + std::to_string(context->ports.voice);
  EXPECT_EQ(Occurrences(text, service + " not reached."), 1) << text;
  EXPECT_EQ(Occurrences(text, service + " reached."), 2) << text;
  EXPECT_EQ(Occurrences(text, service + " lost."), 1) << text;
}

}  // namespace
