// The combo box with 1,000 lines: opening its list and scrolling it a wheel step at a time, each
// step repainted, on the headless display. Goal: each step paints in under 4 ms.
#include <benchmark/benchmark.h>
#include <ui/combo_box.h>
#include <ui/skin.h>
#include <win/user.h>

#include <string>

#include "demo_frame.h"

namespace {

constexpr int kItems = 1000;

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class ComboFixture {
 public:
  ComboFixture() : frame(new demo::DemoFrame(960, 620)) {
    frame->Create(0, 0, 960, 620, L"bench", WS_POPUP | WS_VISIBLE, 0);
    combo = frame->Add<UICombox>(1, true, nullptr, L"0", true, 200, 100, 220, 26);
    for (int i = 0; i < kItems; ++i) combo->GetList()->AddItem(i, L"第 " + std::to_wstring(i) + L" 项 voice");
    combo->GetList()->SetVisibleRows(8);
    PumpMessages();
  }
  ~ComboFixture() {
    combo->Destroy();
    DestroyWindow(frame->m_hWnd);
    PumpMessages();
  }
  UIRefPtr<demo::DemoFrame> frame;
  UIRefPtr<UICombox> combo;
};

// Opening the list: placing and showing its window, its scroll range and its first paint.
void BM_ComboOpen(benchmark::State& state) {
  ComboFixture f;
  ComboxMenu* list = f.combo->GetList();
  for (auto _ : state) {
    f.combo->DropDown();
    list->Redraw();
    state.PauseTiming();
    list->Close();
    PumpMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ComboOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One wheel step down the open list and its repaint, back to the top at the end.
void BM_ComboScrollStep(benchmark::State& state) {
  ComboFixture f;
  f.combo->DropDown();
  PumpMessages();
  ComboxMenu* list = f.combo->GetList();
  for (auto _ : state) {
    if (list->GetScroll()->GetPosition() >= list->GetScroll()->GetContentHeight() - list->GetHeight())
      list->GetScroll()->SetPosition(0);
    list->OnMouseWheel(10, 10, 1.0f);
    list->Redraw();
  }
  state.counters["items"] = kItems;
}
BENCHMARK(BM_ComboScrollStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
