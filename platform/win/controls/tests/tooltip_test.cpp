// The tooltip class on the headless display: a tip shows its tool's text once the pointer rested
// over the tool for the initial delay, and goes at a move off the tool, at a click, after the
// auto-pop delay and while it is deactivated.
#include <win/display.h>
#include <win/message_loop.h>
#include <win/tooltips.h>
#include <win/window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

// In client coordinates of the owner: the tests use (100, 90) as a point inside and (10, 10) as
// one outside.
constexpr RECT kToolRect{36, 80, 180, 100};

// Creates an owner window and a tip with one tool for each test. The members are public because
// the case functions below reach them through a ToolTipTest reference.
class ToolTipTest : public ::testing::Test {
 public:
  void SetUp() override {
    win::UseDisplay(win::DisplayKind::Headless);
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    // Registers the tooltip class, which has to happen before the tip is created.
    InitCommonControlsEx(&init);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &DefWindowProcW;
    cls.lpszClassName = L"ToolTipTestOwner";
    RegisterClassExW(&cls);
    owner = CreateWindowExW(0, L"ToolTipTestOwner", L"", WS_POPUP | WS_VISIBLE, 100, 100, 180, 100, nullptr, nullptr,
                            nullptr, nullptr);
    tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                          owner, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOW tool{sizeof tool, 0, owner, 1, kToolRect, nullptr, const_cast<wchar_t*>(L"点击查看详情"), 0};
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    // Sets 30 ms before showing and, derived from it, 300 ms before hiding, which keeps the tests
    // short.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 30);
  }
  // The tip is owned by this window and goes with it.
  void TearDown() override { DestroyWindow(owner); }

  // Hands the tip a mouse message made up here, as an application would relay it; no real pointer
  // is involved.
  void Relay(UINT message, int x, int y) {
    MSG msg{owner, message, 0, MAKELPARAM(x, y), 0, {}};
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // Pumps messages until the condition holds, at most 5 s.
  static bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // GetMessageW blocks on an empty queue. This timer brings a message about every 10 ms, so the
    // condition and the deadline are looked at again even when nothing else happens.
    const UINT_PTR tick = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {});
    bool held = false;
    // The condition is tested before the deadline, so one that holds at the last moment still
    // counts.
    while (!(held = condition()) && std::chrono::steady_clock::now() < deadline) {
      MSG m;
      GetMessageW(&m, nullptr, 0, 0);
      DispatchMessageW(&m);
    }
    KillTimer(nullptr, tick);
    return held;
  }
  bool Shown() const { return IsWindowVisible(tip); }
  std::wstring Text() const {
    wchar_t text[64] = {};
    GetWindowTextW(tip, text, 64);
    return text;
  }

  HWND owner = nullptr;
  HWND tip = nullptr;
};

TEST_F(ToolTipTest, RestingOverTheToolShowsItsTextBelowThePointer) {
  Relay(WM_MOUSEMOVE, 100, 90);
  // No message has been pumped since the move, so the timer cannot have shown the tip yet.
  EXPECT_FALSE(Shown());  // not before the initial delay
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  EXPECT_EQ(Text(), L"点击查看详情");
  RECT placed;
  GetWindowRect(tip, &placed);
  // The owner's client area starts at (100, 100) on the screen, which puts the pointer at (200,
  // 190); the tip opens 20 pixels below, at (200, 210).
  EXPECT_EQ(placed.left, 100 + 100);
  EXPECT_EQ(placed.top, 100 + 90 + 20);
  EXPECT_GT(placed.right - placed.left, 0);
}

TEST_F(ToolTipTest, TheTipGoesOffTheToolAtAClickAndAfterTheAutoPopDelay) {
  const struct {
    const char* name;
    std::function<void(ToolTipTest&)> end;
  } cases[] = {
      {"move off the tool", [](ToolTipTest& t) { t.Relay(WM_MOUSEMOVE, 10, 10); }},
      {"click", [](ToolTipTest& t) { t.Relay(WM_LBUTTONDOWN, 100, 90); }},
      {"pointer left the window", [](ToolTipTest& t) { t.Relay(WM_MOUSELEAVE, 0, 0); }},
      {"deactivated", [](ToolTipTest& t) { SendMessageW(t.tip, TTM_ACTIVATE, FALSE, 0); }},
      {"auto-pop", [](ToolTipTest&) {}},
  };
  for (const auto& c : cases) {
    // Needed after the "deactivated" case, since an inactive tip ignores relayed messages.
    SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
    // Leaves the tool first, so that the next move counts as entering it; a move within the
    // current tool starts no countdown.
    Relay(WM_MOUSEMOVE, 10, 10);
    Relay(WM_MOUSEMOVE, 100, 90);
    ASSERT_TRUE(PumpUntil([&] { return Shown(); })) << c.name;
    c.end(*this);
    // The "auto-pop" case does nothing itself and simply waits out the 300 ms.
    EXPECT_TRUE(PumpUntil([&] { return !Shown(); })) << c.name;
  }
}

// A second tip with the same delays, whose tool the pointer rests on at the same moment, tells
// when the first one would have shown.
TEST_F(ToolTipTest, ADeactivatedTipAndAMoveOutsideEveryToolShowNothing) {
  const HWND witness =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
  // Covers the owner's whole client area, so the witness reacts to the points of both cases.
  TOOLINFOW tool{sizeof tool, 0, owner, 7, RECT{0, 0, 180, 100}, nullptr, const_cast<wchar_t*>(L"witness"), 0};
  SendMessageW(witness, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(witness, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 30);
  const struct {
    const char* name;
    BOOL active;
    POINT at;
  } cases[] = {{"deactivated", FALSE, {100, 90}}, {"outside every tool", TRUE, {10, 10}}};
  for (const auto& c : cases) {
    SendMessageW(tip, TTM_ACTIVATE, c.active, 0);
    // TTM_POP hides the witness but keeps its current tool; the relayed leave below makes it
    // forget the tool, so the next move starts a new countdown.
    SendMessageW(witness, TTM_POP, 0, 0);
    MSG leave{owner, WM_MOUSELEAVE, 0, 0, 0, {}};
    SendMessageW(witness, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&leave));
    // The tip under test gets its move before the witness does, so with equal delays its own
    // countdown would have started first.
    Relay(WM_MOUSEMOVE, c.at.x, c.at.y);
    MSG move{owner, WM_MOUSEMOVE, 0, MAKELPARAM(c.at.x, c.at.y), 0, {}};
    SendMessageW(witness, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(witness) != FALSE; })) << c.name;
    // The witness is visible by now, so the delay has passed for both tips.
    EXPECT_FALSE(Shown()) << c.name;
  }
}

TEST_F(ToolTipTest, AToolAddedAgainUnderItsIdReplacesTheOldOne) {
  // Same owner and id 1 as the tool from SetUp, with another text.
  TOOLINFOW tool{sizeof tool, 0, owner, 1, kToolRect, nullptr, const_cast<wchar_t*>(L"立即查看"), 0};
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  Relay(WM_MOUSEMOVE, 100, 90);
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  EXPECT_EQ(Text(), L"立即查看");
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Deleting the tool hides its tip within the message itself, so nothing has to be pumped.
  EXPECT_FALSE(Shown());
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
