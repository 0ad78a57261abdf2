/*
 * Keeps one state object per control window and runs the message cycle the control classes share.
 * A message reaches ControlProc, which finds the object, lets it handle the message or falls back
 * to the default procedure, and then mirrors the state to the native display if it differs from
 * what was last shown. User input comes the other way, through TakeInput. The object exists from
 * WM_NCCREATE to WM_NCDESTROY, and the map holding it is accessed under g_controlsLock.
 */
#include "control.h"

#include <win/window.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace win::controls {
namespace {

std::mutex g_controlsLock;
// Allocated once and never freed, so the map stays usable while static objects are destroyed at
// exit. Callers hold g_controlsLock.
std::unordered_map<HWND, std::unique_ptr<Control>>& Controls() {
  static auto* controls = new std::unordered_map<HWND, std::unique_ptr<Control>>;
  return *controls;
}

HWND TopLevelOf(HWND hwnd) {
  HWND top = hwnd;
  while (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  return top;
}

// Messages after which ControlProc skips mirroring. WM_GETTEXT and WM_GETTEXTLENGTH must stay
// listed: Mirror reads the window text itself and would otherwise call itself without end.
bool ChangesNothing(UINT msg) {
  switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCCREATE:
    case WM_NCDESTROY:
    case WM_DESTROY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  // Cuts off the terminator's place and fits the string to the number of characters really copied.
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool ForwardMouseToParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The wheel message is left out because its position is in screen coordinates, which the client
  // mapping below would distort.
  if (msg < WM_MOUSEFIRST || msg > WM_MOUSELAST || msg == WM_MOUSEWHEEL) return false;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const HWND parent = GetParent(hwnd);
  MapWindowPoints(hwnd, parent, &pt, 1);
  SendMessageW(parent, msg, wParam, MAKELPARAM(pt.x, pt.y));
  return true;
}

// The message is sent, not posted, so the parent's handler finishes before the control goes on,
// and it may destroy the control meanwhile.
void NotifyParent(HWND control, WORD code) {
  const HWND parent = GetParent(control);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetWindowLongW(control, GWLP_ID), code),
                 reinterpret_cast<LPARAM>(control));
}

void Control::Mirror(HWND hwnd) {
  if (!HasNativeControls()) return;
  NativeControl native;
  native.topLevel = TopLevelOf(hwnd);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  RECT top;
  GetWindowRect(native.topLevel, &top);
  // The position is relative to the top-level window's outer corner, frame included, not to its
  // client area.
  OffsetRect(&rc, -top.left, -top.top);
  native.rect = rc;
  // Reads the control's own style bit; IsWindowVisible would also depend on its ancestors.
  native.visible = (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  native.enabled = IsWindowEnabled(hwnd);
  native.focused = GetFocus() == hwnd;
  native.text = WindowText(hwnd);
  native.editsSeen = m_editsSeen;
  Describe(hwnd, native);
  // The first description always goes out, even if it equals a default-constructed one.
  if (m_mirrored && native == m_shown) return;
  m_mirrored = true;
  m_shown = native;
  ShowNativeControl(hwnd, native);
}

void Control::TakeInput(HWND hwnd) {
  while (auto input = TakeNativeInput(hwnd)) {
    // Recorded before the input is handled, since handling it can already mirror the control, as
    // an edit does through WM_SETTEXT.
    m_editsSeen = std::max(m_editsSeen, input->edit);
    OnNativeInput(hwnd, *input);
  }
}

// The pointer is used after the lock is released; it stays valid until the window's WM_NCDESTROY
// removes the object.
Control* FindControl(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_controlsLock);
  auto it = Controls().find(hwnd);
  return it == Controls().end() ? nullptr : it->second.get();
}

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                    std::unique_ptr<Control> (*make)(const CREATESTRUCTW& cs)) {
  if (msg == WM_NCCREATE) {
    std::lock_guard<std::mutex> hold(g_controlsLock);
    Controls()[hwnd] = make(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
  }
  Control* control = FindControl(hwnd);
  if (msg == WM_NCDESTROY) {
    DropNativeControl(hwnd);
    // Declared outside the locked block so that the object is destroyed after the lock is
    // released.
    std::unique_ptr<Control> gone;
    {
      std::lock_guard<std::mutex> hold(g_controlsLock);
      auto it = Controls().find(hwnd);
      if (it != Controls().end()) {
        gone = std::move(it->second);
        Controls().erase(it);
      }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // Windows get messages before WM_NCCREATE as well, when no state object exists yet.
  if (!control) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (msg == NativeInputMessage()) {
    control->TakeInput(hwnd);
  } else if (!control->Handle(hwnd, msg, wParam, lParam, &result)) {
    result = DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // Handling may have destroyed the window, so the object is looked up again instead of using the
  // earlier pointer.
  if (!ChangesNothing(msg) && IsWindow(hwnd)) {
    if (Control* still = FindControl(hwnd)) still->Mirror(hwnd);
  }
  return result;
}

}  // namespace win::controls
