/*
 * Puts each test on the headless display, opens frames at a fixed place and turns injected input
 * into dispatched messages. Input helpers pump after injecting, so its effects can be checked when
 * they return.
 */
#include "frame_fixture.h"

#include <win/display.h>
#include <win/message_loop.h>

void FrameTest::SetUp() { ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless)); }

void FrameTest::TearDown() {
  // A test may have closed the window itself, so the handle is checked as well as the reference.
  if (frame && frame->m_hWnd) DestroyWindow(frame->m_hWnd);
  frame.Reset();
  Pump();
  EXPECT_EQ(FindWindowW(nullptr, nullptr), nullptr) << "every window goes with its frame";
}

UIRefPtr<CountingFrame> FrameTest::MakeFrame(int width, int height, bool resizable) {
  UIRefPtr<CountingFrame> f(new CountingFrame());
  f->SetResizable(resizable);
  const DWORD style = WS_POPUP | WS_VISIBLE | (resizable ? WS_THICKFRAME : 0);
  EXPECT_TRUE(f->Create(100, 100, width, height, nullptr, style, 0));
  Pump();
  return f;
}

void FrameTest::Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The offset is the opening position, not the current one; after a window moves, these coordinates
// no longer match it.
void FrameTest::MoveTo(int x, int y) {
  win::InjectMouseMove(100 + x, 100 + y);
  Pump();
}

void FrameTest::Press(bool down, win::MouseButton button) {
  win::InjectMouseButton(button, down);
  Pump();
}

void FrameTest::ClickAt(int x, int y) {
  MoveTo(x, y);
  Press(true);
  Press(false);
}

namespace {

std::function<void()> g_step;

void RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  // Moved out before the call, so a step may schedule another one through During.
  if (auto step = std::move(g_step)) step();
}

}  // namespace

void During(std::function<void()> step) {
  g_step = std::move(step);
  ::SetTimer(nullptr, 0, 0, RunStep);
}
