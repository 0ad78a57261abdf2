// The seat-call page under load, on the headless display: 1,000 seats' calls handled as one
// burst (the list is rebuilt once per burst, as the main view's inbox does), one call more on a
// page of 1,000 rows, and a repaint of that page. Goal: each well under 16 ms.
#include "headless_windows.h"

#include <benchmark/benchmark.h>

#include <calls/call_admin_view.h>

#include <monitor/host_info_table.h>
#include <monitor/monitor_options.h>
#include <monitor/text_voice_table.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <ui/frame.h>

#include <string>
#include <vector>

namespace {

constexpr int kSeats = 1000;

// Builds one call in the layout the page reads: the seat's number, then the JSON text. The package
// writes straight into the vector's memory, so the vector must not grow while p is in use.
std::vector<BYTE> Call(int seat) {
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), CMD_CALLADMIN, 0);
  // The seat fills the upper 16 bits, which keeps the numbers distinct up to seat 65535. Seat 999
  // (0x3E7) gives 0x03E7000A.
  p.WriteU32(0x0000000A | (static_cast<DWORD>(seat) << 16));
  const std::string json =
      "{\"create_time\":1700000000,\"host_name\":\"PC-" + std::to_string(seat) + "\",\"txt\":\"x\"}";
  p.WriteStr(json.c_str());
  // Cut only after the last write, because Receive passes the vector's size on as the package's
  // length.
  bytes.resize(p.Length());
  return bytes;
}

// Members are destroyed in reverse order, so the options and tables the view was built with
// outlive the references to view and frame held here.
struct Page {
  Page() : frame(new UIFrame()) {
    view = UIRefPtr<CallAdminView>(new CallAdminView(frame, 1030, options, textVoices, idleSeats));
    view->SetAnchors(0, 0, -1, -1, 800, 473);
    frame->Create(0, 0, 800, 473, L"bench", WS_POPUP | WS_VISIBLE, 0);
    Pump();
  }
  ~Page() {
    DestroyWindow(frame->m_hWnd);
    Pump();
  }
  // Only hands the call to the view. The callers run UpdateChangedRows themselves, once after a
  // burst or after each single call, and that difference is what the benchmarks compare.
  void Receive(int seat) {
    std::vector<BYTE> bytes = Call(seat);
    package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
    view->OnNetMsg(reader, CMD_CALLADMIN);
  }

  SharedMonitorOptions options;
  TextVoiceTable textVoices;
  HostInfoTable idleSeats;
  UIRefPtr<UIFrame> frame;
  UIRefPtr<CallAdminView> view;
};

void BM_ThousandSeatsCall(benchmark::State& state) {
  for (auto _ : state) {
    // A new page per iteration makes every burst start without calls. Creating and destroying the
    // window therefore count in the measured time.
    Page page;
    for (int seat = 0; seat < kSeats; ++seat) page.Receive(seat);
    page.view->UpdateChangedRows();
    benchmark::DoNotOptimize(page.view->CountUnreplied());
  }
}
BENCHMARK(BM_ThousandSeatsCall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneMoreCallOnAThousandRows(benchmark::State& state) {
  Page page;
  for (int seat = 0; seat < kSeats; ++seat) page.Receive(seat);
  page.view->UpdateChangedRows();
  int seat = 0;
  for (auto _ : state) {
    // The number wraps, so iteration 1,000 uses seat 0 again. Every timed call comes from a seat
    // that already called during the filling, and no new seat number appears however long the loop
    // runs.
    page.Receive(seat++ % kSeats);
    page.view->UpdateChangedRows();
  }
}
BENCHMARK(BM_OneMoreCallOnAThousandRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RepaintThousandRows(benchmark::State& state) {
  Page page;
  for (int seat = 0; seat < kSeats; ++seat) page.Receive(seat);
  page.view->UpdateChangedRows();
  for (auto _ : state) page.frame->Redraw();
  // Taken from the list itself, so the output shows how many rows the repainted page really held.
  state.counters["rows"] = static_cast<double>(page.view->m_list->Rows().size());
}
BENCHMARK(BM_RepaintThousandRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before any Page is built, since its constructor creates a window.
  if (!StartHeadlessWindows()) return 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
