/*
 * Tests window and thread timers against a clock that is moved by hand, so no test has to sleep. A
 * typical test sets a timer, shifts the clock with ClockAdvance and pumps the message queue. Ticks
 * are then counted from the WM_TIMER messages recorded for the window, or from calls of the timer
 * procedure. The clock's offset outlives a test, so the fixture resets it.
 */
#include "recorder.h"

#include <win/clock.h>

#include <thread>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class Timers : public WindowTest {
 protected:
  // Without the reset, an advance such as the hour used below would carry over into the next test.
  void TearDown() override {
    ClockSetOffset(0);
    WindowTest::TearDown();
  }
};

size_t TimerCount(Recorder& rec, HWND hwnd, UINT_PTR id) {
  size_t n = 0;
  for (const auto& s : rec.Of(hwnd, WM_TIMER)) n += s.wParam == id;
  return n;
}

TEST_F(Timers, FireWhenTheClockIsMovedNotBefore) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  ASSERT_NE(SetTimer(hwnd, 5, 1000, nullptr), 0u);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 5), 0u);

  ClockAdvance(1000);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 5), 1u);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 5), 1u) << "the next tick is one period later";

  // Five periods pass at once, yet the count goes only from 1 to 2.
  ClockAdvance(5000);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 5), 2u) << "missed ticks do not pile up";

  EXPECT_TRUE(KillTimer(hwnd, 5));
  EXPECT_FALSE(KillTimer(hwnd, 5));
  ClockAdvance(5000);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 5), 2u);
}

TEST_F(Timers, SettingAnIdAgainRestartsIt) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  SetTimer(hwnd, 1, 1000, nullptr);
  ClockAdvance(900);
  // Set again at 900 of 1000 ms, the timer starts over: 900 ms later it is still not due, and the
  // last 100 ms complete the new period.
  SetTimer(hwnd, 1, 1000, nullptr);
  ClockAdvance(900);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 1), 0u);
  ClockAdvance(100);
  Recorder::Pump();
  EXPECT_EQ(TimerCount(rec, hwnd, 1), 1u);
}

TEST_F(Timers, GoWithTheirWindow) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  SetTimer(hwnd, 1, 100, nullptr);
  DestroyWindow(hwnd);
  ClockAdvance(1000);
  // Drops the messages of creation and destruction, so that anything in seen afterwards came from
  // the pump.
  rec.Clear();
  Recorder::Pump();
  EXPECT_TRUE(rec.seen.empty());
}

TEST_F(Timers, ThreadTimersCallTheirProcedure) {
  static int calls = 0;
  calls = 0;
  // Without a window the system picks the id, so the returned one must be used to kill the timer.
  // The lambda has to be captureless to serve as a plain function pointer, hence the static
  // counter.
  const UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  ClockAdvance(50);
  Recorder::Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Timers, AWaitingLoopWakesWhenAnotherThreadMovesTheClock) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  SetTimer(hwnd, 9, 3600 * 1000, nullptr);  // an hour: only the moved clock can make it due
  std::thread mover([] { ClockAdvance(3600 * 1000); });
  MSG m;
  // Blocks until the other thread's advance makes the timer due; without a wake-up the test would
  // hang here.
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.wParam, 9u);
  mover.join();
}

TEST_F(Timers, ForeignWindowsAreRefused) {
  HWND foreign = nullptr;
  // The join ensures that foreign is written before it is read on this thread.
  std::thread([&] { foreign = rec.Create(0, WS_POPUP, 0, 0, 10, 10); }).join();
  EXPECT_EQ(SetTimer(foreign, 1, 10, nullptr), 0u);
}

}  // namespace
