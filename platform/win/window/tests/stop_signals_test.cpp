#include "recorder.h"

#include <win/stop_signals.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

// As a program does it: before this test program makes any thread.
const bool kHeld = [] {
  win::HoldStopSignals();
  return true;
}();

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
};

TEST_F(StopSignals, EachEndingSignalReachesTheWindowAsAMessageAndTheProcessLives) {
  ASSERT_TRUE(kHeld);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    win::StopSignalWatch watch;
    ASSERT_TRUE(watch.Start());
    const HWND window = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
    watch.PostTo(window);
    kill(getpid(), signal);  // to the process, as a desktop or a terminal sends it
    EXPECT_EQ(StopsOf(window), std::vector<WPARAM>{static_cast<WPARAM>(signal)});
    DestroyWindow(window);
  }
}

// A signal that comes before the watch runs waits for it; and a program between its windows (a
// dialog gone, the main window not made yet) still ends.
TEST_F(StopSignals, ASignalBeforeTheWatchOrItsWindowReachesTheWindowNamedLater) {
  kill(getpid(), SIGTERM);
  win::StopSignalWatch watch;
  ASSERT_TRUE(watch.Start());
  const HWND first = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  watch.PostTo(first);
  ASSERT_EQ(StopsOf(first).size(), 1u);
  DestroyWindow(first);
  const HWND next = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  watch.PostTo(next);
  Recorder::Pump();
  EXPECT_EQ(rec.Of(next, win::StopSignalMessage()).size(), 1u);
  DestroyWindow(next);
}

// A background job's SIGINT, nohup's SIGHUP: what the starter chose to ignore stays ignored, and a
// forked child gets back the signals the program held. Checked in a fresh run of this program,
// started with SIGHUP ignored, whose hold above came with its loading.
TEST(StopSignalsHeld, AnIgnoredSignalStaysIgnoredAndAForkedChildGetsTheRestBack) {
  if (std::getenv("TOLVANE_STOP_SIGNALS_CHILD")) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGHUP));
    EXPECT_TRUE(sigismember(&mask, SIGTERM));
    struct sigaction hangUp {};
    sigaction(SIGHUP, nullptr, &hangUp);
    EXPECT_EQ(hangUp.sa_handler, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      _exit(sigismember(&mask, SIGTERM) || sigismember(&mask, SIGINT) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the forked child still holds them";
    return;
  }
  const pid_t program = fork();
  if (program == 0) {
    signal(SIGHUP, SIG_IGN);
    setenv("TOLVANE_STOP_SIGNALS_CHILD", "1", 1);
    execl("/proc/self/exe", "win32ui_window_tests", "--gtest_filter=StopSignalsHeld.*", nullptr);
    _exit(127);
  }
  int status = -1;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
