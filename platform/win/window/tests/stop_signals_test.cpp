#include "recorder.h"

#include <win/stop_signals.h>

#include <csignal>
#include <chrono>
#include <thread>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class StopSignals : public WindowTest {
 protected:
  // Pumps until the window has had the stop message, at most 10 s; the signals it carried.
  std::vector<WPARAM> StopsOf(HWND hwnd) {
    for (int i = 0; i < 1000 && rec.Of(hwnd, win::StopSignalMessage()).empty(); ++i) {
      Recorder::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<WPARAM> signals;
    for (const wintest::Seen& seen : rec.Of(hwnd, win::StopSignalMessage())) signals.push_back(seen.wParam);
    return signals;
  }
  static __sighandler_t Disposition(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
  }
};

TEST_F(StopSignals, EachEndingSignalReachesTheWindowAsAMessageAndTheProcessLives) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    win::StopSignalWatch watch;
    ASSERT_TRUE(watch.Start());
    const HWND window = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
    watch.PostTo(window);
    raise(signal);
    EXPECT_EQ(StopsOf(window), std::vector<WPARAM>{static_cast<WPARAM>(signal)});
    DestroyWindow(window);
    watch.Stop();
    EXPECT_EQ(Disposition(signal), SIG_DFL) << "the default is back";
  }
}

// A program between its windows (a dialog gone, the main window not made yet) still ends.
TEST_F(StopSignals, AWindowNamedAfterTheSignalGetsItAtOnce) {
  win::StopSignalWatch watch;
  ASSERT_TRUE(watch.Start());
  const HWND first = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  watch.PostTo(first);
  raise(SIGTERM);
  ASSERT_EQ(StopsOf(first).size(), 1u);
  DestroyWindow(first);
  const HWND next = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  watch.PostTo(next);
  Recorder::Pump();
  EXPECT_EQ(rec.Of(next, win::StopSignalMessage()).size(), 1u);
  DestroyWindow(next);
}

// A background job's SIGINT, nohup's SIGHUP: what the starter chose to ignore stays ignored.
TEST_F(StopSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  win::StopSignalWatch watch;
  ASSERT_TRUE(watch.Start());
  EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
  EXPECT_NE(Disposition(SIGTERM), SIG_DFL);
  watch.Stop();
  EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
  signal(SIGHUP, SIG_DFL);
}

}  // namespace
