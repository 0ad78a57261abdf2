// What a window below a modal one gets: a disabled window takes no keyboard focus and no
// activation, and a window watching the pointer leave is told when another window captures it.
#include "recorder.h"

#include <win/input.h>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class DisabledWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    below = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    child = rec.Create(0, WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, below);
    modal = rec.Create(0, WS_POPUP | WS_VISIBLE, 400, 100, 200, 200);
    SetFocus(modal);
    Recorder::Pump();
    rec.Clear();
  }
  HWND below = nullptr, child = nullptr, modal = nullptr;
};

TEST_F(DisabledWindow, TakesNeitherTheFocusNorTheActivation) {
  EnableWindow(below, FALSE);
  struct Case {
    const char* what;
    HWND target;
  } cases[] = {{"the disabled window", below}, {"a control inside it", child}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetFocus(c.target), nullptr) << c.what;
    EXPECT_FALSE(SetForegroundWindow(c.target)) << c.what;
    EXPECT_EQ(GetFocus(), modal) << c.what;
    EXPECT_EQ(GetActiveWindow(), modal) << c.what;
  }
  Recorder::Pump();
  EXPECT_TRUE(rec.Of(modal, WM_KILLFOCUS).empty());
  EnableWindow(below, TRUE);
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child) << "enabled again, it takes the focus";
}

TEST_F(DisabledWindow, AnotherWindowTakingThePointerEndsTheLeaveWatch) {
  win::InjectMouseMove(150, 150);
  Recorder::Pump();
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, below, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  SetCapture(child);  // inside the same window: the pointer is still its own
  ReleaseCapture();
  Recorder::Pump();
  EXPECT_TRUE(rec.Of(below, WM_MOUSELEAVE).empty());
  SetCapture(modal);
  Recorder::Pump();
  EXPECT_EQ(rec.Of(below, WM_MOUSELEAVE).size(), 1u);
  ReleaseCapture();
}

}  // namespace
