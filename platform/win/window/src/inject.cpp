// Input injected as if the display delivered it: found the window under the pointer (or the one
// holding the pointer grab) and queue the event for that window's thread.
#include "window_state.h"

#include <win/clock.h>
#include <win/display.h>
#include <win/input.h>

using namespace win::detail;

namespace win::detail {

// Input for no window in particular (the pointer over nothing, focus gone to another program), or
// for a window gone meanwhile (keys typed as a pop-up closes), goes to the thread of the active
// window.
void DeliverInput(RawInput input) {
  input.time = GetTickCount();
  auto w = LookupWindow(input.window);
  if (!w || !w->queue) w = LookupWindow(GetActiveWindow());
  PushRawInput(w && w->queue ? w->queue : CurrentQueue(), std::move(input));
}

}  // namespace win::detail

namespace {

HWND PointerWindow(POINT pt) {
  {
    std::lock_guard<std::mutex> hold(S().lock);
    if (S().input.grab) return S().input.grab;
  }
  if (HWND capture = GetCapture()) return RootOf(capture);
  return RootOf(WindowFromPoint(pt));
}

HWND KeyboardWindow() {
  HWND h = GetFocus();
  return h ? h : GetActiveWindow();
}

POINT Cursor() {
  POINT pt;
  GetCursorPos(&pt);
  return pt;
}

void Deliver(RawKind kind, HWND window, auto&& fill) {
  RawInput in;
  in.kind = kind;
  in.window = window;
  fill(in);
  DeliverInput(std::move(in));
}

}  // namespace

namespace win {

void InjectMouseMove(int screenX, int screenY) {
  const POINT pt{screenX, screenY};
  SetCursorPos(pt.x, pt.y);
  HWND window = PointerWindow(pt);
  if (!window) {
    // Nothing under the pointer: the thread that tracks a leave still has to hear of it.
    std::lock_guard<std::mutex> hold(S().lock);
    window = S().input.trackLeave;
  }
  Deliver(RawKind::MouseMove, window, [&](RawInput& in) { in.pt = pt; });
}

void InjectMouseButton(MouseButton button, bool down) {
  const POINT pt = Cursor();
  const HWND window = PointerWindow(pt);
  {
    std::lock_guard<std::mutex> hold(S().lock);
    InputState& s = S().input;
    if (down) {
      if (s.buttonsDown++ == 0) s.grab = window;
    } else if (s.buttonsDown > 0 && --s.buttonsDown == 0) {
      s.grab = nullptr;
    }
  }
  Deliver(down ? RawKind::ButtonDown : RawKind::ButtonUp, window, [&](RawInput& in) {
    in.pt = pt;
    in.button = button;
  });
}

void InjectMouseWheel(int delta) {
  const POINT pt = Cursor();
  Deliver(RawKind::Wheel, PointerWindow(pt), [&](RawInput& in) {
    in.pt = pt;
    in.delta = delta;
  });
}

void InjectKey(UINT virtualKey, bool down) {
  Deliver(down ? RawKind::KeyDown : RawKind::KeyUp, KeyboardWindow(), [&](RawInput& in) { in.vk = virtualKey; });
}

void InjectText(const std::wstring& text) {
  Deliver(RawKind::Char, KeyboardWindow(), [&](RawInput& in) { in.text = text; });
}

void InjectImeResult(const std::wstring& text) {
  Deliver(RawKind::ImeResult, KeyboardWindow(), [&](RawInput& in) { in.text = text; });
}

void InjectDeactivate() {
  const HWND active = GetActiveWindow();
  if (active) Deliver(RawKind::Deactivate, active, [](RawInput&) {});
}

}  // namespace win
