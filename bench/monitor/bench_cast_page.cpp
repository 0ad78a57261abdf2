// The broadcast page under load, on the headless display: 1,000 common broadcasts and 200 themes
// with a time each. Goals: a repaint of the page under 16 ms, and the window thread's work of
// refilling it from a 0xA001 reply of 1,000 rows (reading the reply and rebuilding the list)
// under 50 ms.
#include <benchmark/benchmark.h>

#include <cast/cast_page.h>
#include <shell/console_context.h>

#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <ui/frame.h>
#include <ui/skin.h>
#include <win/clock.h>
#include <win/display.h>
#include <win/user.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kCommon = 1000, kThemes = 200;
constexpr double kRepaintGoalMs = 16, kRefillGoalMs = 50;

// PeekMessageW does not block, so this returns once the queue is empty; messages posted by a
// handler meanwhile are dispatched in the same loop.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A reply as the service sends it; the rows are short enough for one package.
std::vector<BYTE> Reply(DWORD command, int rows) {
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), command, 0);
  p.WriteU32(static_cast<DWORD>(rows));
  for (int i = 0; i < rows; ++i) {
    const std::wstring title = L"广播" + std::to_wstring(i), content = L"内容" + std::to_wstring(i);
    p.WriteU32(static_cast<DWORD>(100 + i));
    // A time row is short: two numbers and the time. Row 5 is 105, 105, "08:00", and row 5 of the
    // themes' reply also starts with 105, so every theme has its time as long as both replies have
    // the same number of rows.
    if (command == CMD_QUERY_SETTIMECAST) {
      p.WriteU32(static_cast<DWORD>(100 + i));
      p.WriteWStr(L"08:00");
      continue;
    }
    p.WriteWStr(title.c_str());
    p.WriteWStr(content.c_str());
    // Writes 1 for rows 0, 10, 20 and so on, and 0 for the others: 100 of 1,000 rows are marked.
    p.WriteU32(i % 10 == 0);
    // Only the themes' rows carry this extra string. Writing it for common broadcasts would shift
    // every field after it.
    if (command == CMD_QUERY_TIMECAST) p.WriteWStr(L"");
    p.WriteU32(1700000000);
  }
  bytes.resize(p.Length());
  return bytes;
}

// A filled page in a visible headless window. The constructor feeds it through the view's own
// message handler, themes before their times, and empties the message queue at the end so that
// this work does not fall into a timed loop.
struct Page {
  Page() : context(ClockNowSeconds()), frame(new UIFrame()) {
    view = UIRefPtr<BroadCastView>(new BroadCastView(frame, 1031, context));
    view->SetAnchors(0, 0, -1, -1, 800, 473);
    frame->Create(0, 0, 800, 473, L"bench", WS_POPUP | WS_VISIBLE, 0);
    Deliver(CMD_QUERY_TIMECAST, kThemes);
    Deliver(CMD_QUERY_SETTIMECAST, kThemes);
    Deliver(CMD_QUERY_NOMALCAST, kCommon);
    Pump();
  }
  ~Page() {
    DestroyWindow(frame->m_hWnd);
    Pump();
  }
  void Deliver(DWORD command, int rows) {
    std::vector<BYTE> bytes = Reply(command, rows);
    package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
    view->OnNetMsg(reader, command);
  }

  ConsoleContext context;
  UIRefPtr<UIFrame> frame;
  UIRefPtr<BroadCastView> view;
};

// GoalReporter looks the counter up by this exact name; with another name the verdict line would
// silently be left out.
void Report(benchmark::State& state, double goalMs) { state.counters["goal_ms"] = goalMs; }

void BM_CastPageRepaint(benchmark::State& state) {
  Page page;
  for (auto _ : state) page.frame->Redraw();
  state.counters["common_rows"] = static_cast<double>(page.view->m_nomalList->Rows().size());
  state.counters["timed_rows"] = static_cast<double>(page.view->m_timeList->Rows().size());
  Report(state, kRepaintGoalMs);
}
BENCHMARK(BM_CastPageRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CastPageRefillFromAThousandRowReply(benchmark::State& state) {
  Page page;
  const std::vector<BYTE> bytes = Reply(CMD_QUERY_NOMALCAST, kCommon);
  for (auto _ : state) {
    // The reader needs writable memory and the prepared reply is const, so each round reads a
    // copy. The copying is part of the measured time, while building the reply is not.
    std::vector<BYTE> copy = bytes;
    package reader(copy.data(), static_cast<DWORD>(copy.size()));
    page.view->OnNetMsg(reader, CMD_QUERY_NOMALCAST);
  }
  // Every round delivers the same 1,000 rows to a page that already shows them, so a count above
  // 1,000 would mean that refilling adds rows instead of replacing them.
  state.counters["rows"] = static_cast<double>(page.view->m_nomalList->Rows().size());
  Report(state, kRefillGoalMs);
}
BENCHMARK(BM_CastPageRefillFromAThousandRowReply)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints each figure against its goal after the usual table.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto goal = run.counters.find("goal_ms");
      if (goal == run.counters.end()) continue;
      // This time is in the benchmark's own unit. It can be compared with goal_ms only because
      // both benchmarks are registered in milliseconds.
      const double ms = run.GetAdjustedRealTime();
      // The comparison uses the unrounded time and is strict: 15.996 ms prints as 16.00 and is
      // met, exactly 16 ms is missed. A missed goal does not change the exit code.
      std::printf("%s: %.2f ms against the goal of %.0f ms: %s\n", run.benchmark_name().c_str(), ms,
                  static_cast<double>(goal->second), ms < goal->second ? "met" : "MISSED");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The display is chosen before the skin is loaded and before any window exists.
  win::UseDisplay(win::DisplayKind::Headless);
  if (!GetSkinArchive().Load()) return 2;
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
