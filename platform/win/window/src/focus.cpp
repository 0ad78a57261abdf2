// Keyboard focus, activation and mouse capture.
#include "display_backend.h"
#include "window_state.h"

#include <win/input.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace win::detail;

namespace {

HWND Exchange(HWND InputState::*field, HWND value) {
  std::lock_guard<std::mutex> hold(S().lock);
  return std::exchange(S().input.*field, value);
}

HWND Read(HWND InputState::*field) {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().input.*field;
}

bool Within(HWND hwnd, HWND ancestor) { return hwnd && (hwnd == ancestor || IsChild(ancestor, hwnd)); }

// Like the system, a disabled window takes no keys: neither it nor anything inside a disabled
// window (a top-level window below a modal one) gets the focus.
bool DisabledOrInsideDisabled(HWND hwnd) {
  for (HWND h = hwnd; h; h = GetWindowLongW(h, GWL_STYLE) & WS_CHILD ? GetParent(h) : nullptr)
    if (!IsWindowEnabled(h)) return true;
  return false;
}

bool CanTakeActivation(HWND hwnd, HWND leaving) {
  auto w = LookupWindow(hwnd);
  if (!w || hwnd == leaving || !w->queue || w->parent || w->destroying) return false;
  std::lock_guard<std::mutex> hold(S().lock);
  return w->Visible() && !w->minimized && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE) &&
         w->Width() > 0 && w->Height() > 0;
}

// The window the system activates when the active one hides or goes: its owner when it can take
// the activation, else the first below it that can, else the first from the top.
HWND NextToActivate(HWND leaving) {
  auto w = LookupWindow(leaving);
  if (w && w->owner && CanTakeActivation(RootOf(w->owner), leaving)) return RootOf(w->owner);
  std::vector<HWND> order;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    order = S().zorder;
  }
  const auto at = std::find(order.begin(), order.end(), leaving);
  if (at != order.end())
    for (auto it = at + 1; it != order.end(); ++it)
      if (CanTakeActivation(*it, leaving)) return *it;
  for (HWND h : order)
    if (CanTakeActivation(h, leaving)) return h;
  return nullptr;
}

}  // namespace

namespace win::detail {

// A window that hides or goes loses the focus, the activation and the capture it holds.
void DropFocusAndActivation(HWND hwnd) {
  if (Within(Read(&InputState::focus), hwnd)) SetFocus(nullptr);
  // Like the system, another window of the program takes the activation and with it the keys.
  if (Read(&InputState::active) == hwnd) SetActiveWindow(NextToActivate(hwnd));
  if (Within(Read(&InputState::capture), hwnd)) ReleaseCapture();
}

}  // namespace win::detail

HWND SetFocus(HWND hwnd) {
  if (hwnd && (!IsWindow(hwnd) || DisabledOrInsideDisabled(hwnd))) return nullptr;
  const HWND current = Read(&InputState::focus);
  if (current == hwnd) return current;
  if (hwnd) {
    const HWND root = RootOf(hwnd);
    if (Read(&InputState::active) != root) SetActiveWindow(root);
  }
  const HWND old = Exchange(&InputState::focus, hwnd);
  if (old && old != hwnd) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && Read(&InputState::focus) == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return Read(&InputState::focus); }

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd) {
    hwnd = RootOf(hwnd);
    if (!hwnd) return nullptr;
  }
  const HWND old = Exchange(&InputState::active, hwnd);
  if (old == hwnd) return old;
  if (old) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (!hwnd) {
    if (Read(&InputState::focus)) SetFocus(nullptr);
    return old;
  }
  if (Read(&InputState::active) != hwnd) return old;
  TheDisplay().Activated(hwnd);
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() { return Read(&InputState::active); }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd) || DisabledOrInsideDisabled(RootOf(hwnd))) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return Read(&InputState::active); }

HWND SetCapture(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  // The pointer now belongs to another window: the one that watched it leave is told it left.
  if (const HWND tracked = Read(&InputState::trackLeave); tracked && RootOf(tracked) != RootOf(hwnd)) {
    bool still;
    {
      std::lock_guard<std::mutex> hold(S().lock);
      still = S().input.trackLeave == tracked;
      if (still) S().input.trackLeave = nullptr;
    }
    if (still) PostMessageW(tracked, WM_MOUSELEAVE, 0, 0);
  }
  const HWND old = Exchange(&InputState::capture, hwnd);
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  const HWND old = Exchange(&InputState::capture, nullptr);
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Read(&InputState::capture); }

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  std::lock_guard<std::mutex> hold(S().lock);
  const BYTE k = S().input.keys[virtualKey];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) { return static_cast<SHORT>(GetKeyState(virtualKey) & 0x8000); }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || !(track->dwFlags & TME_LEAVE)) return track ? TRUE : FALSE;
  if (track->dwFlags & TME_CANCEL) {
    std::lock_guard<std::mutex> hold(S().lock);
    if (S().input.trackLeave == track->hwndTrack) S().input.trackLeave = nullptr;
    return TRUE;
  }
  if (!IsWindow(track->hwndTrack)) return FALSE;
  // The leave is posted when input next moves the pointer off the window.
  Exchange(&InputState::trackLeave, track->hwndTrack);
  return TRUE;
}

BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  std::lock_guard<std::mutex> hold(S().lock);
  *pt = S().input.cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().input.cursor = POINT{x, y};
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }
