/*
 * Injects mouse, keyboard and input-method events and checks which window receives which messages,
 * in what order, and where activation, focus, capture and key state end up. An injected event
 * waits until Recorder::Pump dispatches it; MoveTo and Click do both, while some tests queue
 * several events before one pump to see how they are handled late. A function in rec.handlers can
 * answer a message for the window: true means its result stands, false leaves the message to the
 * normal handling. Double-click tests move the clock forward instead of sleeping.
 */
#include "recorder.h"

#include <win/clock.h>

#include <string>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class Input : public WindowTest {
 protected:
  // Two windows side by side: a at (100, 100), b at (400, 100), both 200 x 200.
  void SetUp() override {
    WindowTest::SetUp();
    a = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    // Shown last, b is the active window when a test begins. Tests that need the focus in a set it
    // themselves.
    b = rec.Create(0, WS_POPUP | WS_VISIBLE, 400, 100, 200, 200);
    // Creating and showing the windows sends messages too; dropping them lets the tests count from
    // zero.
    rec.Clear();
  }
  void TearDown() override {
    // Undoes what ClockAdvance added, so that a later test does not start with a shifted clock.
    ClockSetOffset(0);
    WindowTest::TearDown();
  }
  void MoveTo(int x, int y) {
    win::InjectMouseMove(x, y);
    Recorder::Pump();
  }
  void Click(win::MouseButton button, bool down) {
    win::InjectMouseButton(button, down);
    Recorder::Pump();
  }
  void LeftClickAt(int x, int y) {
    MoveTo(x, y);
    Click(win::MouseButton::Left, true);
    Click(win::MouseButton::Left, false);
  }
  HWND a = nullptr;
  HWND b = nullptr;
};

TEST_F(Input, MovesArriveInClientCoordinatesWithAHitTestFirst) {
  MoveTo(150, 130);
  const auto msgs = rec.MessagesOf(a);
  ASSERT_GE(msgs.size(), 3u);
  EXPECT_EQ(msgs[0], static_cast<UINT>(WM_NCHITTEST));
  EXPECT_EQ(msgs[1], static_cast<UINT>(WM_SETCURSOR));
  const auto moves = rec.Of(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  // Window a starts at (100, 100), so screen (150, 130) is (50, 30) in its client area.
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 30);
}

TEST_F(Input, TrackedLeaveIsPostedOnceWhenThePointerGoesElsewhere) {
  MoveTo(150, 150);
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  MoveTo(160, 150);
  EXPECT_TRUE(rec.Of(a, WM_MOUSELEAVE).empty()) << "still inside";
  MoveTo(450, 150);
  EXPECT_EQ(rec.Of(a, WM_MOUSELEAVE).size(), 1u);
  EXPECT_EQ(rec.Of(b, WM_MOUSEMOVE).size(), 1u);
  // The request was used up by the first leave and not made again, so further moves post nothing
  // to a.
  MoveTo(900, 900);
  EXPECT_EQ(rec.Of(a, WM_MOUSELEAVE).size(), 1u) << "only once per request";
}

TEST_F(Input, LeaveComesWhenThePointerEntersANonClientArea) {
  // The hit test carries screen coordinates: in a, whose top is at 100, the upper 20 rows count as
  // caption and the rest as client area. Returning false for b keeps its normal answer.
  rec.handlers[WM_NCHITTEST] = [&](HWND h, UINT, WPARAM, LPARAM lp, LRESULT* r) {
    *r = GET_Y_LPARAM(lp) < 120 ? HTCAPTION : HTCLIENT;
    return h == a;
  };
  MoveTo(150, 150);
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, a, 0};
  TrackMouseEvent(&t);
  // Still inside a, but y = 110 is in the caption. A leave request covers the client area only, so
  // it fires here, and the move arrives as a non-client one.
  MoveTo(150, 110);
  EXPECT_EQ(rec.Of(a, WM_MOUSELEAVE).size(), 1u);
  EXPECT_EQ(rec.Of(a, WM_NCMOUSEMOVE).size(), 1u);
}

TEST_F(Input, CaptureKeepsTheMouseAfterItLeavesTheWindow) {
  rec.handlers[WM_LBUTTONDOWN] = [](HWND h, UINT, WPARAM, LPARAM, LRESULT*) {
    SetCapture(h);
    return true;
  };
  rec.handlers[WM_LBUTTONUP] = [](HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    ReleaseCapture();
    return true;
  };
  MoveTo(150, 150);
  Click(win::MouseButton::Left, true);
  EXPECT_EQ(GetCapture(), a);
  // The high bit of the key state means held, which makes the SHORT negative.
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  MoveTo(450, 150);  // over b
  const auto moves = rec.Of(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  // The pointer is at x = 450 and a starts at 100, so the captured move reports 450 - 100 = 350,
  // past the width of 200.
  EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), 350) << "client coordinates beyond the window";
  EXPECT_EQ(moves[1].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_TRUE(rec.Of(b, WM_MOUSEMOVE).empty());
  Click(win::MouseButton::Left, false);
  EXPECT_EQ(rec.Of(a, WM_LBUTTONUP).size(), 1u) << "the release reaches the window that took the press";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
  // Comes from the ReleaseCapture call in the release handler above.
  EXPECT_EQ(rec.Of(a, WM_CAPTURECHANGED).size(), 1u);
}

TEST_F(Input, PressActivatesAndFocusesTheWindowUnderThePointer) {
  ASSERT_EQ(GetActiveWindow(), b) << "the last shown window is active";
  LeftClickAt(150, 150);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(rec.Of(b, WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(rec.Of(a, WM_MOUSEACTIVATE).size(), 1u);
  const auto msgs = rec.MessagesOf(a);
  auto setFocus = std::find(msgs.begin(), msgs.end(), static_cast<UINT>(WM_SETFOCUS));
  auto down = std::find(msgs.begin(), msgs.end(), static_cast<UINT>(WM_LBUTTONDOWN));
  // If the focus message never came, setFocus is the end iterator, which is not less than any
  // other, so the check fails then too.
  EXPECT_LT(setFocus, down) << "activation comes before the press";
}

TEST_F(Input, NoActivateWindowsStayInactiveWhenClicked) {
  HWND tip = rec.Create(WS_EX_NOACTIVATE | WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 700, 100, 50, 50);
  // Being shown must not activate the window either; b keeps the activation from SetUp.
  EXPECT_EQ(GetActiveWindow(), b);
  MoveTo(710, 110);
  Click(win::MouseButton::Left, true);
  Click(win::MouseButton::Left, false);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(rec.Of(tip, WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(Input, DoubleClickNeedsTheClassStyleAndTheTime) {
  struct Case {
    const wchar_t* cls;
    LONGLONG gapMs;
    bool dbl;
  } cases[] = {
      {L"Recorder", 100, true},
      {L"Recorder", 600, false},
      {L"RecorderPlain", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gapMs);
    HWND w = rec.Create(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 1000, 500, 50, 50, nullptr, c.cls);
    // Each row starts with an empty record, so the counts cover its two presses alone.
    rec.Clear();
    MoveTo(1010, 510);
    Click(win::MouseButton::Left, true);
    Click(win::MouseButton::Left, false);
    ClockAdvance(c.gapMs);
    Click(win::MouseButton::Left, true);
    Click(win::MouseButton::Left, false);
    EXPECT_EQ(rec.Of(w, WM_LBUTTONDBLCLK).size(), c.dbl ? 1u : 0u);
    // A double click replaces the second press message and does not follow it: one WM_LBUTTONDOWN
    // and one WM_LBUTTONDBLCLK, against two plain presses otherwise.
    EXPECT_EQ(rec.Of(w, WM_LBUTTONDOWN).size(), c.dbl ? 1u : 2u);
    DestroyWindow(w);
    // The next row clicks at the same place; without this gap its first press could pair with the
    // last one of this row.
    ClockAdvance(1000);
  }
}

// The window thread may be busy while the user double-clicks: the presses count by when they
// happened, not by when the thread got to them.
TEST_F(Input, ADoubleClickStaysOneWhenTheWindowThreadGetsToItLate) {
  HWND w = rec.Create(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 1000, 500, 50, 50);
  MoveTo(1010, 510);
  rec.Clear();
  Click(win::MouseButton::Left, true);
  Click(win::MouseButton::Left, false);
  ClockAdvance(100);
  // Injected without Click, which would pump at once. The press is made 100 ms after the first but
  // dispatched only at 1000 ms, so judging by dispatch time would give two single presses.
  win::InjectMouseButton(win::MouseButton::Left, true);
  win::InjectMouseButton(win::MouseButton::Left, false);
  ClockAdvance(900);  // the thread is busy elsewhere
  Recorder::Pump();
  EXPECT_EQ(rec.Of(w, WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(rec.Of(w, WM_LBUTTONDOWN).size(), 1u);
  DestroyWindow(w);
}

TEST_F(Input, CaptionPressMovesTheWindowUntilRelease) {
  // Makes the whole window a caption, so a press anywhere in it starts a move.
  rec.handlers[WM_NCHITTEST] = [](HWND, UINT, WPARAM, LPARAM, LRESULT* r) {
    *r = HTCAPTION;
    return true;
  };
  MoveTo(150, 150);
  Click(win::MouseButton::Left, true);
  EXPECT_EQ(rec.Of(a, WM_NCLBUTTONDOWN).size(), 1u);
  MoveTo(170, 140);
  RECT rc;
  GetWindowRect(a, &rc);
  // The window follows the pointer's change since the press: 170 - 150 = 20 to the right and 140 -
  // 150 = 10 up, so (100, 100) becomes (120, 90).
  EXPECT_EQ(rc.left, 120);
  EXPECT_EQ(rc.top, 90);
  Click(win::MouseButton::Left, false);
  MoveTo(190, 140);
  GetWindowRect(a, &rc);
  EXPECT_EQ(rc.left, 120) << "the move ends with the release";
}

TEST_F(Input, WheelGoesToTheFocusWindowWithScreenCoordinates) {
  SetFocus(a);
  // The pointer is over b while a has the focus, which tells the two possible targets apart.
  MoveTo(450, 150);
  win::InjectMouseWheel(-120);
  Recorder::Pump();
  const auto wheel = rec.Of(a, WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -120);
  // Still 450 and not 350: unlike moves, the wheel message is not converted to client coordinates.
  EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), 450);
}

TEST_F(Input, KeysReachTheFocusAndUpdateTheKeyState) {
  SetFocus(a);
  SHORT duringA = 0;
  rec.handlers[WM_KEYDOWN] = [&](HWND, UINT, WPARAM vk, LPARAM, LRESULT*) {
    // Read inside the handler, since all four events are queued before the pump. The key state has
    // to follow the messages as they are dispatched; a state that ran ahead to the last injected
    // event would show Ctrl already up here.
    if (vk == 'A') duringA = GetKeyState(VK_CONTROL);
    return false;
  };
  win::InjectKey(VK_CONTROL, true);
  win::InjectKey('A', true);
  win::InjectKey('A', false);
  win::InjectKey(VK_CONTROL, false);
  Recorder::Pump();
  EXPECT_LT(duringA, 0) << "Ctrl held while A goes down";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  const auto ups = rec.Of(a, WM_KEYUP);
  // The releases come in the order injected: A first, then Ctrl.
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_NE(ups[0].lParam & (1L << 31), 0) << "transition bit of a release";
  EXPECT_TRUE(rec.Of(b, WM_KEYDOWN).empty());
}

TEST_F(Input, CommittedCompositionBecomesImeCharsThenChars) {
  SetFocus(a);
  win::InjectImeResult(L"中文");
  Recorder::Pump();
  std::vector<UINT> ime;
  // Keeps only the composition and character messages, so that focus and other traffic does not
  // disturb the comparison of the order.
  for (UINT m : rec.MessagesOf(a))
    if (m == WM_IME_STARTCOMPOSITION || m == WM_IME_COMPOSITION || m == WM_IME_ENDCOMPOSITION || m == WM_IME_CHAR ||
        m == WM_CHAR)
      ime.push_back(m);
  // Two characters give two WM_IME_CHAR inside the composition. The WM_CHAR messages made from
  // them come after its end, so a program must not expect them before WM_IME_ENDCOMPOSITION.
  EXPECT_EQ(ime, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_CHAR, WM_IME_CHAR,
                                    WM_IME_ENDCOMPOSITION, WM_CHAR, WM_CHAR}));
  const auto chars = rec.Of(a, WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(L'中'));

  HIMC imc = ImmGetContext(a);
  wchar_t buf[8]{};
  // The length is in bytes, not characters, and no terminator is written; the zeroed buffer
  // supplies the one that the string below needs.
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, buf, sizeof buf), static_cast<LONG>(2 * sizeof(wchar_t)));
  EXPECT_EQ(std::wstring(buf), L"中文");
  ImmReleaseContext(a, imc);
}

TEST_F(Input, TypedTextBecomesCharsForTheFocus) {
  SetFocus(b);
  // The carriage return has to arrive as a character of its own, as the Enter key would send it.
  win::InjectText(L"a\r");
  Recorder::Pump();
  const auto chars = rec.Of(b, WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>(L'\r'));
}

TEST_F(Input, AnotherProgramTakingTheForegroundKillsTheFocus) {
  SetFocus(a);
  rec.Clear();
  win::InjectDeactivate();
  Recorder::Pump();
  // With another program in front, this one has neither an active nor a focus window, and b does
  // not step in for a.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(rec.Of(a, WM_KILLFOCUS).size(), 1u);
  const auto act = rec.Of(a, WM_ACTIVATE);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(LOWORD(act[0].wParam), WA_INACTIVE);
}

// No window of the program nor of another one under the pointer: the desktop takes the
// activation, and the press reaches none of the windows. With the capture set the press is the
// capturing window's.
TEST_F(Input, APressOnTheBareDesktopTakesTheActivation) {
  SetFocus(a);
  rec.Clear();
  // Window a ends at x = 300 and b at 600, so (900, 700) is over neither of them.
  LeftClickAt(900, 700);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(rec.Of(a, WM_KILLFOCUS).size(), 1u);
  for (HWND w : {a, b})
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE}) EXPECT_TRUE(rec.Of(w, message).empty());
  // No window saw the press or the release, yet the button must not stay marked as held.
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);

  // The click above took the activation away, so a needs it back before the check that capture
  // keeps it there.
  SetForegroundWindow(a);
  SetCapture(a);
  rec.Clear();
  LeftClickAt(900, 700);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(rec.Of(a, WM_LBUTTONDOWN).size(), 1u);
  ReleaseCapture();
}

TEST_F(Input, HidingTheFocusWindowGivesTheKeysToTheNextWindow) {
  SetFocus(a);
  // Setting the focus to a made it the active window, so hiding it forces a choice of successor,
  // and both activation and focus move to b.
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  win::InjectKey(VK_SPACE, true);
  Recorder::Pump();
  EXPECT_EQ(rec.Of(b, WM_KEYDOWN).size(), 1u);
}

// Who takes the activation when the active window hides or goes: its owner first, else the next
// window below it, else the first from the top; never a hidden, disabled, minimised or
// no-activate window (a shadow) or one that is going itself.
TEST_F(Input, AnActiveWindowThatGoesHandsTheActivationOnAsTheSystemDoes) {
  HWND shadow = rec.Create(WS_EX_NOACTIVATE, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND owned = rec.Create(WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, b);
  HWND popup = rec.Create(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP, 0, 0, 50, 50);
  // These calls change the stacking order only: a goes to the top, then the shadow above it, with
  // no move, resize or activation.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(shadow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Front to back: popup (when shown), shadow, a, owned, b.
  auto showPopup = [&] {
    ShowWindow(popup, SW_SHOW);
    SetForegroundWindow(popup);
    SetFocus(popup);
    ASSERT_EQ(GetActiveWindow(), popup);
  };

  // Popup has no owner, so the search goes down the stack. The shadow is directly below but never
  // takes the activation, which leaves a.
  showPopup();
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a) << "the next below, past the shadow";
  EXPECT_EQ(GetFocus(), a);

  SetForegroundWindow(owned);
  ShowWindow(owned, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), b) << "the owner first";

  showPopup();
  // Takes away the remaining candidates while popup is active: a is disabled, b is minimised,
  // owned is still hidden from the step before, and the shadow does not activate.
  EnableWindow(a, FALSE);
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_EQ(GetActiveWindow(), popup) << "a window that is not active hands nothing on";
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "nobody left who can take it";
  EXPECT_EQ(GetFocus(), nullptr);

  // Enabling a makes it eligible again but does not activate it, hence the explicit call before it
  // is hidden.
  EnableWindow(a, TRUE);
  SetForegroundWindow(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "the only other one is minimised";
}

TEST_F(Input, DisabledWindowsGetNoMouse) {
  EnableWindow(a, FALSE);
  MoveTo(150, 150);
  EXPECT_TRUE(rec.Of(a, WM_MOUSEMOVE).empty());
}

TEST_F(Input, CursorFollowsWmSetCursor) {
  rec.handlers[WM_SETCURSOR] = [](HWND, UINT, WPARAM, LPARAM, LRESULT* r) {
    // Answering TRUE tells the default handling to leave the cursor alone; otherwise it would put
    // the arrow back.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    *r = TRUE;
    return true;
  };
  MoveTo(150, 150);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // Without the handler the next move goes through the default handling, which sets the cursor
  // anew, so the hand must not linger.
  rec.handlers.clear();
  MoveTo(160, 150);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "the default for a class without a cursor";
  // A number that names no system cursor gives null and not a fallback arrow.
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace
