/*
 * Sends mouse input through a real frame to a button, a check box and a tab bar, to test what
 * depends on the frame's routing: capture during a drag, hover, and hit testing. The delegates
 * report to a FrameOwner in the fixture, which counts clicks and records tab keys. Points are
 * given in the frame's coordinates.
 */
#include <ui/check_box.h>
#include <ui/flat_button.h>
#include <ui/tab_bar.h>
#include <win/clock.h>

#include <vector>

#include "frame_fixture.h"

namespace {

struct FrameOwner {
  void Click() { ++clicks; }
  void Switched(int key) { keys.push_back(key); }
  int clicks = 0;
  std::vector<int> keys;
};

class ControlsInFrame : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = MakeFrame(400, 300);
  }
  void TearDown() override {
    // PressLater moves the clock forward; the offset is taken back so that it does not reach the
    // next test.
    ClockSetOffset(0);
    FrameTest::TearDown();
  }
  // A press after a pause: quick presses at one place arrive as double clicks, which no control here takes.
  void PressLater() {
    ClockAdvance(1000);
    Press(true);
  }
  FrameOwner owner;
};

TEST_F(ControlsInFrame, ButtonClicksOnlyWhenReleasedOverIt) {
  UIRefPtr<UIFlatButton> button(frame->Add<UIFlatButton>(1, L"OK", 20, 20, 80, 24));
  button->SetClickDelegate(UIDelegate<>(&owner, &FrameOwner::Click));
  ClickAt(30, 30);
  EXPECT_EQ(owner.clicks, 1);
  EXPECT_EQ(button->GetState(), UIStateButton::kHover);

  MoveTo(30, 30);
  PressLater();
  EXPECT_EQ(button->GetState(), UIStateButton::kPressed);
  MoveTo(600, 500);  // out of the window: the release still comes to the button
  Press(false);
  EXPECT_EQ(owner.clicks, 1);
  EXPECT_EQ(button->GetState(), UIStateButton::kNormal);
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(ControlsInFrame, CheckBoxDraggedOffIsNotToggled) {
  UIRefPtr<UICheck2> box(frame->Add<UICheck2>(1, nullptr, 20, 60, 120, 24));
  box->SetClickDelegate(UIDelegate<>(&owner, &FrameOwner::Click));
  MoveTo(30, 70);
  Press(true);
  MoveTo(200, 200);
  Press(false);
  EXPECT_FALSE(box->IsChecked());
  MoveTo(30, 70);
  // The first press was at this same place, so this one needs the pause to arrive as a single
  // press.
  PressLater();
  Press(false);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(owner.clicks, 1);
}

TEST_F(ControlsInFrame, TabBarMovesTheWindowExceptOverItsTabs) {
  UIRefPtr<UITopTab> bar(frame->Add<UITopTab>(1116, L""));
  bar->SetAnchors(0, 0, 0, -1, -1, 62);
  bar->AddTab(5, L"monitor", 0);
  bar->AddTab(1, L"calls", 1);
  bar->SetTabChangedDelegate(UIDelegate<int>(&owner, &FrameOwner::Switched));
  const struct {
    int x, y;
    LRESULT hit;
  } cases[] = {{50, 10, HTCAPTION}, {50, 40, HTCLIENT}, {200, 40, HTCLIENT}, {350, 40, HTCAPTION}};
  for (const auto& c : cases)
    EXPECT_EQ(SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(100 + c.x, 100 + c.y)), c.hit)
        << c.x << "," << c.y;

  ClickAt(200, 40);
  EXPECT_EQ(owner.keys, std::vector<int>{1});
  // Switching to the tab also leaves its dot at 0.
  EXPECT_EQ(bar->GetTabs()[1].dot, 0);
}

}  // namespace
