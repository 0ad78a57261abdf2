// Repainting a 1580 x 970 frame with the demo's full view tree (title bar, side list, a grid of
// seat cards with their pictures and GDI text, a panel of wrapped text, a status bar), on the
// headless display, beside the floor measured in the same run: one blend of a whole frame over
// the canvas and one copy of its pixels. Goals: a repaint of everything within 3 times the
// floor, a repaint of one small view under 0.5 ms.
#include <benchmark/benchmark.h>
#include <gdiplus/graphics.h>
#include <ui/canvas.h>
#include <ui/frame_shadow.h>
#include <ui/skin.h>
#include <win/display.h>
#include <win/gdi_object.h>
#include <win/user.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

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

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The floor: the least a present of a whole frame costs, the median of repeated runs.
double FloorMs() {
  static const double floor = [] {
    UICanvas canvas(kWidth, kHeight), frame(kWidth, kHeight);
    frame.GetGraphics()->Clear(Gdiplus::Color(0x80, 0x20, 0x40, 0x60));
    std::vector<uint32_t> shown(static_cast<size_t>(kWidth) * kHeight);
    std::vector<double> runs;
    for (int i = 0; i < 31; ++i) {
      const auto begin = std::chrono::steady_clock::now();
      canvas.GetGraphics()->DrawImage(frame.GetBitmap(), 0, 0);
      win::PixelBuffer pixels{};
      win::GetDcPixels(canvas.GetDC(), &pixels);
      std::memcpy(shown.data(), pixels.bits, shown.size() * 4);
      benchmark::DoNotOptimize(shown.data());
      runs.push_back(Milliseconds(std::chrono::steady_clock::now() - begin));
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
  }();
  return floor;
}

// Times the step per iteration and reports it against the floor.
template <class Step>
void Measure(benchmark::State& state, Step step, const char* goal) {
  std::chrono::steady_clock::duration spent{};
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    step();
    spent += std::chrono::steady_clock::now() - begin;
  }
  const double each = Milliseconds(spent) / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = FloorMs();
  state.counters["x_floor"] = each / FloorMs();
  state.SetLabel(goal);
}

// The first view of a card's size: a seat card of the grid.
UIView* SmallView(UIView* view) {
  for (const UIRefPtr<UIView>& child : view->GetChildren()) {
    const int area = child->GetWidth() * child->GetHeight();
    if (child->IsVisible() && area >= 2000 && area <= 40000) return child.get();
    if (UIView* found = SmallView(child.get())) return found;
  }
  return nullptr;
}

// The repaint of everything: the whole tree into the canvas, then the layered presentation.
void BM_RepaintFullTree(benchmark::State& state) {
  Fixture f;
  Measure(
      state, [&] { f.frame->Redraw(); }, "goal x_floor <= 3");
  state.counters["views"] = f.frame->CountViews();
}
BENCHMARK(BM_RepaintFullTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One small view changed: its invalidation, the queue, the repaint of its part.
void BM_RepaintOneSmallView(benchmark::State& state) {
  Fixture f;
  UIView* card = SmallView(f.frame.get());
  const uint64_t shadow = win::GetPresentCount(f.frame->GetShadow()->m_hWnd);
  Measure(
      state,
      [&] {
        card->Invalidate();
        Pump();
      },
      "goal < 0.5 ms");
  state.counters["shadow_presents"] = static_cast<double>(win::GetPresentCount(f.frame->GetShadow()->m_hWnd) - shadow);
}
BENCHMARK(BM_RepaintOneSmallView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a view's change costs end to end: three invalidations, the queue, one repaint.
void BM_InvalidateThreeViewsAndPump(benchmark::State& state) {
  Fixture f;
  UIView* a = f.frame->GetChildren()[1].get();
  UIView* b = f.frame->GetChildren()[2].get();
  Measure(
      state,
      [&] {
        a->Invalidate();
        b->Invalidate();
        a->Invalidate();
        Pump();
      },
      "");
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
