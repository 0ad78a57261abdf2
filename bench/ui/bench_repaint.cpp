// Repainting a 1580 x 970 frame with the demo's full view tree (title bar, side list, a grid of
// seat cards with their pictures and GDI text, a panel of wrapped text, a status bar), on the
// headless display. One repaint must stay well under a 60-frames-a-second budget (goal: 8 ms).
#include <benchmark/benchmark.h>
#include <ui/skin.h>
#include <win/display.h>
#include <win/user.h>

#include <cstdio>

#include "demo_frame.h"

namespace {

constexpr int kWidth = 1580, kHeight = 970;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class Fixture {
 public:
  Fixture() : frame(new demo::DemoFrame(kWidth, kHeight)) {
    frame->Create(0, 0, kWidth, kHeight, L"bench", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 0);
    Pump();
  }
  ~Fixture() {
    DestroyWindow(frame->m_hWnd);
    Pump();
  }
  UIRefPtr<demo::DemoFrame> frame;
};

// The repaint itself: the whole tree into the canvas, then the layered presentation.
void BM_RepaintFullTree(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.frame->Redraw();
  state.counters["views"] = f.frame->CountViews();
}
BENCHMARK(BM_RepaintFullTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a view's change costs end to end: three invalidations, the queue, one repaint.
void BM_InvalidateThreeViewsAndPump(benchmark::State& state) {
  Fixture f;
  UIView* a = f.frame->GetChildren()[1].get();
  UIView* b = f.frame->GetChildren()[2].get();
  for (auto _ : state) {
    a->Invalidate();
    b->Invalidate();
    a->Invalidate();
    Pump();
  }
}
BENCHMARK(BM_InvalidateThreeViewsAndPump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (!win::UseDisplay(win::DisplayKind::Headless) || !GetSkinArchive().Load()) {
    std::fprintf(stderr, "bench_ui: needs the headless display and skin/skin.zip beside the program\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
