// How soon the configuration dialog is mapped with no billing agent listening, against the least
// GTK 3 dialog in interleaved pairs on the same private X server (medians of the pairs), and how
// long the tool takes to end once its window is closed.
#include "child_process.h"
#include "interleave.h"
#include "window_start.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using agentconfig_testing::PrivateXServer;
using Clock = std::chrono::steady_clock;

// The static is built on the first call and lives until the program exits, so later calls get the
// same running server.
PrivateXServer& Server() {
  static PrivateXServer server;
  return server;
}

// Asks the program to close as a window manager does when the user clicks the close button. The
// program then goes through its own shutdown, which is the time StartAndClose measures; killing
// the process would skip that.
void CloseWindow(Display* x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  // With format 32 the payload is read as longs, which is why the atom and the time go into
  // data.l.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &e);
  // XSendEvent only queues the request in Xlib's buffer. StartAndClose makes no further call on
  // this connection while it waits, so without the flush the request could stay unsent.
  XFlush(x);
}

// A closeSeconds of -1 has two causes: no window was mapped, or the program was still running when
// the wait for its end ran out.
struct Shown {
  double startSeconds = -1;
  double closeSeconds = -1;
};

// Starts the program, waits for its window's mapping, closes the window and waits for the program
// to end.
Shown StartAndClose(window_start::MapWatch& watch, Display* x, const window_start::Launch& launch) {
  window_start::Running running = watch.Run(launch);
  Shown shown;
  shown.startSeconds = running.Seconds();
  if (!running.MappedWindow()) return shown;
  // The clock starts before the request is sent, so closeSeconds covers delivering it and the
  // whole shutdown until the end is noticed.
  const auto closing = Clock::now();
  CloseWindow(x, running.MappedWindow());
  if (running.Ended(std::chrono::seconds(20)))
    shown.closeSeconds = std::chrono::duration<double>(Clock::now() - closing).count();
  return shown;
}

// Runs both programs once per iteration on one display, so each pair of figures comes from nearly
// the same moment. Only the tool's figures decide the reported time; the reference serves for the
// ratio.
void BM_DialogStart(benchmark::State& state) {
  const std::string display = Server().Display();
  Display* x = XOpenDisplay(display.c_str());
  window_start::MapWatch watch(display);
  if (!x || !watch.Open()) {
    state.SkipWithError("no X server");
    if (x) XCloseDisplay(x);
    return;
  }
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/tolvane-bench-XXXXXX";
  const std::string home = mkdtemp(folder);
  std::filesystem::create_directories(home + "/config");
  // The unnamed stream is destroyed at the end of this statement, so the settings are written out
  // and closed before the tool first starts.
  std::ofstream(home + "/config/settings.ini") << "[config]\nlocalip=127.0.0.1\n";
  const window_start::Launch minimal = window_start::MinimalGtkDialog(display);
  const window_start::Launch tool{window_start::Beside("tolvaneconfig"),
                                  {},
                                  {{"DISPLAY", display},
                                   {"TOLVANE_DISPLAY", "gtk"},
                                   {"TOLVANE_HOME", home},
                                   {"XDG_RUNTIME_DIR", home},
                                   {"TOLVANE_AGENT_PORT", "9"},  // discard: nobody answers
                                   {"TOLVANE_DISCOVERY_PORT", "0"}},
                                  "计费代理配置程序"};
  std::mt19937 order(std::random_device{}());
  window_start::Comparison starts;
  double closeMax = 0;
  for (auto _ : state) {
    Shown reference, dialog;
    InTurn(
        order, [&] { reference = StartAndClose(watch, x, minimal); }, [&] { dialog = StartAndClose(watch, x, tool); });
    // closeSeconds is set only after a window was mapped, so this one test catches a tool that
    // never showed as well as one that never ended. Leaving by break keeps the clean-up after the
    // loop running, and nothing of the failed pair is recorded.
    if (reference.startSeconds < 0 || dialog.closeSeconds < 0) {
      state.SkipWithError("a window did not show or did not close");
      break;
    }
    // Both times of a pair are appended together, so equal positions in the two vectors belong to
    // the same iteration.
    starts.reference.push_back(reference.startSeconds);
    starts.program.push_back(dialog.startSeconds);
    closeMax = std::max(closeMax, dialog.closeSeconds);
    state.SetIterationTime(dialog.startSeconds);
  }
  state.counters["minimal_gtk_ms"] = window_start::SpreadOf(starts.reference).median * 1000;
  state.counters["dialog_ms"] = window_start::SpreadOf(starts.program).median * 1000;
  // The median is taken over the ratios themselves, so it need not equal dialog_ms divided by
  // minimal_gtk_ms.
  state.counters["ratio"] = window_start::SpreadOf(starts.Ratios()).median;
  state.counters["ratio_goal"] = 1.3;
  state.counters["close_max_ms"] = closeMax * 1000;  // goal: under 1000
  XCloseDisplay(x);
  std::filesystem::remove_all(home);
}
// Manual time makes the library report what SetIterationTime received; the reference's run and the
// closing would otherwise be counted too.
BENCHMARK(BM_DialogStart)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
