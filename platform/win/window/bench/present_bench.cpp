// What presenting a full main frame (1580 x 970) costs the window layer, for each of the two ways.
#include "../tests/dib_canvas.h"

#include <win/user.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1580;
constexpr int kHeight = 970;

// Runs again for each benchmark call, so the class may be registered already; the result is
// ignored and the window is created by class name.
HWND MakeWindow(DWORD exStyle) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &DefWindowProcW;
  cls.lpszClassName = L"BenchWindow";
  RegisterClassExW(&cls);
  return CreateWindowExW(exStyle, L"BenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                         nullptr, nullptr);
}

void BM_UpdateLayeredWindow(benchmark::State& state) {
  // The display has to be chosen before the first window exists. Headless keeps an X server out of
  // the timing.
  win::UseDisplay(win::DisplayKind::Headless);
  HWND hwnd = MakeWindow(WS_EX_LAYERED);
  wintest::DibCanvas canvas(kWidth, kHeight, 0xFF336699);
  POINT src{0, 0}, dst{0, 0};
  SIZE size{kWidth, kHeight};
  // Constant alpha 255 leaves the strength to the alpha of the pixels.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Window and canvas are made before the loop, so their cost is not timed; getting and releasing
  // the DC is.
  for (auto _ : state) {
    HDC screen = GetDC(hwnd);
    UpdateLayeredWindow(hwnd, screen, &dst, &size, canvas.dc, &src, 0, &blend, ULW_ALPHA);
    ReleaseDC(hwnd, screen);
  }
  DestroyWindow(hwnd);
}
BENCHMARK(BM_UpdateLayeredWindow)->Unit(benchmark::kMillisecond);

void BM_PlainBlitAndPresent(benchmark::State& state) {
  win::UseDisplay(win::DisplayKind::Headless);
  // No layered style here, so the picture goes through the window's own DC.
  HWND hwnd = MakeWindow(0);
  wintest::DibCanvas canvas(kWidth, kHeight, 0xFF336699);
  for (auto _ : state) {
    HDC dc = GetDC(hwnd);
    // Copies the full frame without blending, in contrast to the layered update.
    BitBlt(dc, 0, 0, kWidth, kHeight, canvas.dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
  }
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PlainBlitAndPresent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
