/*
 * Follows injected mouse, keyboard and input method events from the window to the view that should
 * receive them. The probe views log what reaches them, and the tests compare those logs with the
 * frame's focus, hover and capture state. Keyboard tests click first, because the click is what
 * gives a view the focus.
 */
#include <win/display.h>

#include "frame_fixture.h"

namespace {

using win::MouseButton;

class FrameInput : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The button sits at (30, 30) to (80, 60) in the window and the panel at (20, 20) to (220,
    // 120). So (35, 40) hits the button, (150, 100) only the panel, and (300, 250) the bare
    // background.
    frame = MakeFrame(400, 300);
    panel = frame->Add<ProbeView>(1, 20, 20, 200, 100);
    button = panel->Add<ProbeView>(2, 10, 10, 50, 30);
  }
  void TearDown() override {
    button.Reset();
    panel.Reset();
    FrameTest::TearDown();
  }
  UIRefPtr<ProbeView> panel, button;
};

TEST_F(FrameInput, PressOnADisabledButtonReachesItsPanel) {
  button->SetEnabled(false);
  ClickAt(35, 40);  // (15, 20) in the panel, (5, 10) in the button
  EXPECT_EQ(panel->Only("down"), (std::vector<std::string>{"down 15,20"}));
  EXPECT_EQ(panel->Only("up"), (std::vector<std::string>{"up 15,20"}));
  EXPECT_TRUE(button->Only("down").empty());
  EXPECT_EQ(frame->GetFocusView().get(), panel.get());
}

TEST_F(FrameInput, ViewsBelowADisabledPanelClimbToTheFirstEnabledAncestor) {
  panel->SetEnabled(false);
  ClickAt(35, 40);
  EXPECT_TRUE(button->Only("down").empty()) << "enabled itself, but its panel is not";
  EXPECT_TRUE(panel->Only("down").empty());
  EXPECT_EQ(frame->GetFocusView(), frame.get()) << "the frame's own view took the press";
}

TEST_F(FrameInput, ReleaseOutsideTheWindowReachesTheViewThatTookThePress) {
  MoveTo(35, 40);
  Press(true);
  EXPECT_EQ(GetCapture(), frame->m_hWnd);
  MoveTo(600, 500);  // far outside the 400 x 300 window
  Press(false);
  EXPECT_EQ(button->Only("down"), (std::vector<std::string>{"down 5,10"}));
  // Captured coordinates stay relative to the button even outside the window: 600 - 30 = 570 and
  // 500 - 30 = 470.
  EXPECT_EQ(button->Only("up"), (std::vector<std::string>{"up 570,470"}));
  EXPECT_FALSE(frame->GetCapturedView());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FrameInput, MovesWhileCapturedGoToTheCapturedViewOnly) {
  MoveTo(35, 40);
  Press(true);
  MoveTo(300, 200);
  Press(false);
  EXPECT_TRUE(panel->Only("enter").empty()) << "no hover change while captured";
  // A single enter also shows that the button did not lose and regain the hover during the drag.
  EXPECT_EQ(button->Only("enter").size(), 1u);
}

TEST_F(FrameInput, HoverFollowsThePointerAndLeavesWithIt) {
  MoveTo(35, 40);
  // This second point is still on the button and must not cause another enter.
  MoveTo(36, 41);
  MoveTo(150, 100);
  EXPECT_EQ(button->Only("enter").size(), 1u);
  EXPECT_EQ(button->Only("leave").size(), 1u);
  EXPECT_EQ(panel->Only("enter").size(), 1u);
  MoveTo(900, 900);  // off the window: the synthetic leave
  EXPECT_EQ(panel->Only("leave").size(), 1u);
  EXPECT_FALSE(frame->GetHoverView());
}

TEST_F(FrameInput, RightButtonCapturesAndReleasesLikeTheLeft) {
  MoveTo(35, 40);
  Press(true, MouseButton::Right);
  Press(false, MouseButton::Right);
  // The prefix "r" picks out both rdown and rup, so their order is checked too.
  EXPECT_EQ(button->Only("r"), (std::vector<std::string>{"rdown 5,10", "rup 5,10"}));
}

TEST_F(FrameInput, WheelGoesToTheViewUnderThePointer) {
  MoveTo(35, 40);
  win::InjectMouseWheel(-240);  // two notches towards the user
  Pump();
  // One notch is 120, and the sign flips on the way: -240 arrives as +2 steps.
  EXPECT_EQ(button->Only("wheel"), (std::vector<std::string>{"wheel2 5,10"}));
}

TEST_F(FrameInput, CharactersBelow32NeverReachOnChar) {
  ClickAt(35, 40);
  ASSERT_EQ(frame->GetFocusView().get(), button.get());
  // Tab, escape, return and backspace are dropped, while the space, exactly 32, gets through.
  win::InjectText(L"a\tb\x1b\r\x08中 ");
  Pump();
  EXPECT_EQ(button->chars, L"ab中 ");
}

TEST_F(FrameInput, InputMethodResultArrivesOnceAsImeCharacters) {
  ClickAt(35, 40);
  win::InjectImeResult(L"你好");
  Pump();
  EXPECT_EQ(button->imeChars, L"你好");
  EXPECT_EQ(button->chars, L"") << "no second copy through WM_CHAR";
}

TEST_F(FrameInput, KeysGoToTheFocusViewAndFocusChangesNotifyBothViews) {
  ClickAt(35, 40);
  win::InjectKey(VK_RETURN, true);
  win::InjectKey(VK_RETURN, false);
  Pump();
  // The release adds no second entry, as the probe logs key presses only.
  EXPECT_EQ(button->Only("key"), (std::vector<std::string>{"key13"}));
  ClickAt(150, 100);
  EXPECT_EQ(button->Only("killfocus").size(), 1u);
  EXPECT_EQ(panel->Only("setfocus").size(), 1u);
}

TEST_F(FrameInput, LosingTheWindowFocusParksTheFocusViewUntilItComesBack) {
  ClickAt(35, 40);
  win::InjectDeactivate();
  Pump();
  EXPECT_FALSE(frame->GetFocusView());
  EXPECT_EQ(frame->GetSavedFocusView().get(), button.get());
  SetActiveWindow(frame->m_hWnd);
  Pump();
  EXPECT_EQ(frame->GetFocusView().get(), button.get());
  // One setfocus comes from the click and one from the reactivation; the single killfocus comes
  // from the deactivation between them.
  EXPECT_EQ(button->Only("setfocus").size(), 2u);
  EXPECT_EQ(button->Only("killfocus").size(), 1u);
}

TEST_F(FrameInput, TheFrameBackgroundIsACaptionAndViewsAreClientArea) {
  const LRESULT onBackground = SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(100 + 300, 100 + 250));
  const LRESULT onButton = SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(100 + 35, 100 + 40));
  EXPECT_EQ(onBackground, HTCAPTION);
  EXPECT_EQ(onButton, HTCLIENT);
}

TEST_F(FrameInput, DraggingTheBackgroundMovesTheWindow) {
  MoveTo(300, 250);
  Press(true);
  // The pointer travels by (40, 20), and the window's corner by the same amount, from (100, 100)
  // to (140, 120).
  win::InjectMouseMove(100 + 340, 100 + 270);
  Pump();
  Press(false);
  RECT rc;
  GetWindowRect(frame->m_hWnd, &rc);
  EXPECT_EQ(rc.left, 140);
  EXPECT_EQ(rc.top, 120);
}

}  // namespace
