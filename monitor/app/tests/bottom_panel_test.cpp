// The main view's bottom panel: the broadcast throttle's countdown and its hint, drawn only while
// the voice end is connected, and the hover tips of its two status icons.
#include "console_fixture.h"

#include <shell/main_view.h>

#include <ui/canvas.h>

#include <string>

namespace {

class BottomPanelTest : public ConsoleFrameFixture {
 protected:
  UIBottomPanel& Panel() { return *frame->m_mainView->m_bottomPanel; }

  // What the hint's strip of the panel shows in the frame's picture: yellow text, white text.
  struct HintColours {
    bool yellow = false;
    bool white = false;
  };
  HintColours DrawnHint() {
    frame->Redraw();
    HintColours seen;
    const int top = frame->GetHeight() - 25;
    for (int y = top + 4; y < top + 22; ++y)
      for (int x = 10; x < 400; ++x) {
        Gdiplus::Color c;
        frame->GetCanvas()->GetBitmap()->GetPixel(x, y, &c);
        if (c.GetR() > 0xf0 && c.GetG() > 0xf0 && c.GetB() < 0x40) seen.yellow = true;
        if (c.GetR() > 0xf0 && c.GetG() > 0xf0 && c.GetB() > 0xf0) seen.white = true;
      }
    return seen;
  }
};

constexpr wchar_t kReady[] = L"温馨提示：语音播放功能已准备就绪";

std::wstring Busy(int seconds) { return L"温馨提示：语音端繁忙，请" + std::to_wstring(seconds) + L"秒后再执行操作"; }

// Steps of one countdown: a start while one runs keeps the seconds left; a tick takes one, never
// below 0; only the countdown's own timer counts.
TEST_F(BottomPanelTest, TheCountdownRunsDownOnceAndOnlyRestartsAtZero) {
  UIBottomPanel& panel = Panel();
  panel.SetVoiceState(true);
  EXPECT_EQ(panel.HintText(), kReady);
  const struct {
    const char* step;
    int start;  // StartBusyCountdown with this when > 0
    UINT_PTR tick;
    int left;
  } steps[] = {
      {"start 5", 5, 0, 5},
      {"start 9 while 5 are left", 9, 0, 5},
      {"tick", 0, UIBottomPanel::kBusyCountdownTimer, 4},
      {"another timer", 0, 7, 4},
      {"tick", 0, UIBottomPanel::kBusyCountdownTimer, 3},
      {"start 15 while 3 are left", 15, 0, 3},
      {"tick", 0, UIBottomPanel::kBusyCountdownTimer, 2},
      {"tick", 0, UIBottomPanel::kBusyCountdownTimer, 1},
      {"tick", 0, UIBottomPanel::kBusyCountdownTimer, 0},
      {"tick at zero", 0, UIBottomPanel::kBusyCountdownTimer, 0},
      {"start 9 at zero", 9, 0, 9},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.start > 0) panel.StartBusyCountdown(s.start);
    if (s.tick) panel.OnTimer(s.tick);
    EXPECT_EQ(panel.SecondsLeft(), s.left);
    EXPECT_EQ(panel.HintText(), s.left > 0 ? Busy(s.left) : std::wstring(kReady));
  }
}

TEST_F(BottomPanelTest, TheCountdownsTimerTicksOnItsOwn) {
  UIBottomPanel& panel = Panel();
  panel.StartBusyCountdown(3);
  EXPECT_TRUE(PumpUntil([&] { return panel.SecondsLeft() == 2; }));
}

// The hint is drawn only while the voice end is connected: white when ready, yellow while the
// countdown runs; without the voice end nothing, though the countdown still ticks.
TEST_F(BottomPanelTest, TheHintIsDrawnOnlyWithTheVoiceEndConnected) {
  UIBottomPanel& panel = Panel();
  panel.SetVoiceState(false);
  panel.StartBusyCountdown(5);
  EXPECT_EQ(panel.HintText(), L"");
  HintColours seen = DrawnHint();
  EXPECT_FALSE(seen.yellow);
  EXPECT_FALSE(seen.white);
  panel.OnTimer(UIBottomPanel::kBusyCountdownTimer);
  EXPECT_EQ(panel.SecondsLeft(), 4);
  panel.SetVoiceState(true);
  seen = DrawnHint();
  EXPECT_TRUE(seen.yellow) << "the countdown";
  EXPECT_FALSE(seen.white);
  for (int i = 0; i < 4; ++i) panel.OnTimer(UIBottomPanel::kBusyCountdownTimer);
  seen = DrawnHint();
  EXPECT_FALSE(seen.yellow);
  EXPECT_TRUE(seen.white) << "ready";
}

// The charge zone runs from w - 125 to w - 62, the voice zone from past w - 62 to w; elsewhere the
// panel is a handle for dragging the window and shows no tip.
TEST_F(BottomPanelTest, EachIconsZoneShowsItsTipAndTheRestIsACaption) {
  UIBottomPanel& panel = Panel();
  const int w = panel.GetWidth();
  ASSERT_EQ(w, 800);
  const struct {
    int x;
    bool charge;
    bool voice;
  } cases[] = {{w - 62, true, false}, {w - 61, false, true},  {w - 126, false, false}, {w - 125, true, false},
               {w, false, true},      {w - 100, true, false}, {10, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    panel.OnMouseMove(c.x, 10);
    EXPECT_EQ(panel.ChargeTip()->IsShown(), c.charge);
    EXPECT_EQ(panel.VoiceTip()->IsShown(), c.voice);
    EXPECT_EQ(panel.IsCaptionAt(c.x, 10), !c.charge && !c.voice);
  }
  panel.OnMouseMove(w - 100, 10);
  panel.OnMouseLeave();
  EXPECT_FALSE(panel.ChargeTip()->IsShown());
  EXPECT_FALSE(panel.VoiceTip()->IsShown());
}

TEST_F(BottomPanelTest, TheTipsSayTheStates) {
  UIBottomPanel& panel = Panel();
  const auto text = [](const UIAirTip* tip) {
    return tip->GetItems().empty() ? std::wstring() : tip->GetItems()[0].text;
  };
  const struct {
    bool connected;
    const wchar_t* charge;
    const wchar_t* voice;
  } cases[] = {{true, L"计费代理已连接", L"语音端已连接"}, {false, L"计费代理未连接", L"语音端未连接"}};
  for (const auto& c : cases) {
    panel.SetChargeState(c.connected);
    panel.SetVoiceState(c.connected);
    EXPECT_EQ(text(panel.ChargeTip()), c.charge);
    EXPECT_EQ(text(panel.VoiceTip()), c.voice);
  }
}

}  // namespace
