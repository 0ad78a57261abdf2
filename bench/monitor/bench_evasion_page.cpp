// The fee-evasion page with 1,000 current evasions on the headless display: the user-interface
// thread's part of one refresh (the WM_EVASION_UPDATE handling: the list refilled and the tab
// titles and alert updated; reading the reply is the workers' part, measured apart), and a repaint
// of the page. Goals: under 20 ms per refresh and under 16 ms per repaint.
#include "headless_windows.h"

#include <benchmark/benchmark.h>

#include <shell/console_messages.h>
#include <evasion/evasion_page.h>

#include <monitor/monitor_options.h>
#include <net/package.h>
#include <ui/frame.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kEvasions = 1000;
constexpr double kRefreshGoalMs = 20, kRepaintGoalMs = 16;

// Measure fills this by step name and main reads it after the runs. The library may call a
// benchmark several times with growing iteration counts; each call overwrites the entry, so the
// last one's mean is reported.
std::map<std::string, double> g_meanMs;

std::vector<BYTE> ThousandEvasions() {
  // The package writes straight into this vector, so it starts at full packet size and is cut to
  // the written length only at the end.
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), 3331, 0);
  p.WriteU32(kEvasions);
  for (int i = 0; i < kEvasions; ++i) {
    p.WriteWStr((L"PC-" + std::to_wstring(i)).c_str());
    // The row number sits in the upper 16 bits, so each row's value differs: row 300 gives
    // 0x012C000A.
    p.WriteU32(0x0000000A | (static_cast<DWORD>(i) << 16));
    p.WriteI32(1700000000 + i);
    p.WriteI32(1700000300 + i);
    p.WriteU32(300 + i);
    p.WriteByte(1);
  }
  p.WriteU32(12);
  bytes.resize(p.Length());
  return bytes;
}

// Ignores the page's posts: the bench hands the updates itself.
struct Page {
  Page() : frame(new UIFrame()) {
    frame->Create(0, 0, 800, 535, L"bench", WS_POPUP | WS_VISIBLE, 0);
    options.Replace([] {
      MonitorOptions o;
      o.evasiontip = true;
      return o;
    }());
    view = UIRefPtr<CChargeView>(
        new CChargeView(frame, 1029, EvasionEndpoints{L"127.0.0.1", 1, 0, 1, nullptr}, nullptr, options));
    view->SetRect(0, 62, 800, 473);
    // The list has to be stored before the update is handled, since the handler refills the page
    // from it.
    Store();
    view->OnEvasionUpdate(EvasionUpdate::Current);
    Pump();
  }
  ~Page() {
    // The view goes before the window that holds it. The last Pump runs while both objects still
    // exist, as the members are released only after this body.
    view->Destroy();
    DestroyWindow(frame->m_hWnd);
    Pump();
  }
  void Store() {
    // Reads from a copy, so each call starts from the same bytes; the "read" figure includes this
    // copying.
    std::vector<BYTE> bytes = reply;
    package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
    view->Requests().StoreCurrentList(reader);
  }

  std::vector<BYTE> reply = ThousandEvasions();
  SharedMonitorOptions options;
  UIRefPtr<UIFrame> frame;
  UIRefPtr<CChargeView> view;
};

// Times each step with its own clock, so that main can compare the mean with a goal: 50 steps
// taking 400 ms in total give 8 ms.
template <class Step>
void Measure(benchmark::State& state, const char* name, Step step) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  g_meanMs[name] = total / static_cast<double>(state.iterations());
}

void BM_RefreshThousandEvasionsOnTheWindowThread(benchmark::State& state) {
  Page page;
  // The stored list stays the same throughout, and messages the handler posts are not dispatched
  // within the timed step.
  Measure(state, "refresh", [&] { page.view->OnEvasionUpdate(EvasionUpdate::Current); });
  // Shows beside the timing how many rows the list really held.
  state.counters["rows"] = static_cast<double>(page.view->m_list->Rows().size());
}
BENCHMARK(BM_RefreshThousandEvasionsOnTheWindowThread)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RepaintThousandEvasions(benchmark::State& state) {
  Page page;
  Measure(state, "repaint", [&] { page.frame->Redraw(); });
}
BENCHMARK(BM_RepaintThousandEvasions)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReadThousandEvasionsOnTheWorker(benchmark::State& state) {
  Page page;
  Measure(state, "read", [&] { page.Store(); });
}
BENCHMARK(BM_ReadThousandEvasionsOnTheWorker)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (!StartHeadlessWindows()) return 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // A benchmark left out by a command-line filter has no entry and prints nothing. The comparison
  // is strict, so exactly 20 ms misses a 20 ms goal; a miss does not change the exit code.
  const auto report = [](const char* name, const char* what, double goal) {
    if (!g_meanMs.count(name)) return;
    const double ms = g_meanMs[name];
    std::printf("%-40s %7.2f ms  (goal < %.0f ms: %s)\n", what, ms, goal, ms < goal ? "met" : "MISSED");
  };
  report("refresh", "UI thread per refresh of 1,000 evasions", kRefreshGoalMs);
  report("repaint", "repaint of the page with 1,000 rows", kRepaintGoalMs);
  if (g_meanMs.count("read")) std::printf("%-40s %7.2f ms  (worker thread)\n", "reading the reply", g_meanMs["read"]);
  return 0;
}
