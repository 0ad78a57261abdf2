// Turns input events into window messages on the thread that owns the window: hit testing,
// capture, activation on click, double clicks, hover leave, key state and input-method results.
#include "display_backend.h"
#include "window_state.h"

#include <win/clock.h>
#include <win/imm.h>
#include <win/input.h>
#include <win/system.h>

#include <cstdlib>

using namespace win::detail;

namespace win::detail {
HWND DeepestWindowAt(HWND top, POINT screen);
}

namespace {

// The two "eat" answers swallow the press; they differ in whether the window is activated as well.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

int ButtonKey(MouseButton b) {
  switch (b) {
    case MouseButton::Right:
      return VK_RBUTTON;
    case MouseButton::Middle:
      return VK_MBUTTON;
    default:
      return VK_LBUTTON;
  }
}

// Relies on the Win32 numbering, where release and double click follow the press: WM_RBUTTONDOWN
// is 0x0204, so a right release becomes 0x0205 and a right double click 0x0206. A second middle
// press stays an ordinary press.
UINT ClientMessage(MouseButton b, RawKind kind, bool dbl) {
  const UINT base = b == MouseButton::Left ? WM_LBUTTONDOWN : b == MouseButton::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  if (kind == RawKind::ButtonUp) return base + 1;
  return dbl && b != MouseButton::Middle ? base + 2 : base;
}

UINT NonClientMessage(MouseButton b, RawKind kind, bool dbl) {
  const UINT base = b == MouseButton::Right ? WM_NCRBUTTONDOWN : WM_NCLBUTTONDOWN;
  if (kind == RawKind::ButtonUp) return base + 1;
  return dbl && b == MouseButton::Left ? WM_NCLBUTTONDBLCLK : base;
}

// Bit 0x80 says the key is held; bit 0x01 flips on each change from up to down, so auto-repeat
// leaves it alone. From 0x00, a press gives 0x81, the release 0x01 and the next press 0x80.
void SetKey(int vk, bool down) {
  std::lock_guard<std::mutex> hold(S().lock);
  BYTE& k = S().input.keys[vk];
  if (down && !(k & 0x80)) k ^= 0x01;
  k = down ? (k | 0x80) : (k & ~0x80);
}

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

WPARAM MouseKeys() {
  WPARAM mk = 0;
  if (KeyDown(VK_LBUTTON)) mk |= MK_LBUTTON;
  if (KeyDown(VK_RBUTTON)) mk |= MK_RBUTTON;
  if (KeyDown(VK_MBUTTON)) mk |= MK_MBUTTON;
  if (KeyDown(VK_SHIFT)) mk |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) mk |= MK_CONTROL;
  return mk;
}

// Returns true when a caption move run by this layer swallows the event, presses included.
// SetWindowPos works from a copy after the lock is released, because it can run window procedures
// that need the same non-recursive lock.
bool ContinueMove(const RawInput& in) {
  InputState snapshot;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    if (!S().input.moving) return false;
    snapshot = S().input;
    if (in.kind == RawKind::ButtonUp) S().input.moving = nullptr;
  }
  if (in.kind == RawKind::MouseMove) {
    // Measured from the start of the move, so skipped events do no harm: with the window at 100
    // and the press at 130, a pointer at 150 puts the window at 120.
    const int x = snapshot.moveRect.left + in.pt.x - snapshot.moveStart.x;
    const int y = snapshot.moveRect.top + in.pt.y - snapshot.moveStart.y;
    SetWindowPos(snapshot.moving, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

// A press counts as the second of a double click when it comes soon enough and close enough.
bool IsDoubleClick(HWND target, UINT downMessage, POINT pt, DWORD now) {
  std::lock_guard<std::mutex> hold(S().lock);
  InputState& in = S().input;
  // A left press followed by a right one, or a client press followed by a caption press, differs
  // in message and does not match. The metrics span the whole box, so a width of 4 allows 2 pixels
  // to either side.
  const bool dbl = in.lastClickWindow == target && in.lastClickMessage == downMessage &&
                   now - in.lastClickTime <= GetDoubleClickTime() &&
                   std::abs(pt.x - in.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(pt.y - in.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  // After a double click the next press starts afresh.
  in.lastClickWindow = dbl ? nullptr : target;
  in.lastClickMessage = downMessage;
  in.lastClickTime = now;
  in.lastClickPoint = pt;
  return dbl;
}

bool WantsDoubleClicks(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  return w && w->cls && (w->cls->style & CS_DBLCLKS);
}

// The pointer has left when it is over another window, over none, or over the tracked window's own
// non-client part. The request is cleared as it is answered, so one request yields one
// WM_MOUSELEAVE.
void PostLeaveIfOff(HWND target, LRESULT hit) {
  HWND tracked;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    tracked = S().input.trackLeave;
    if (!tracked || (tracked == target && hit == HTCLIENT)) return;
    S().input.trackLeave = nullptr;
  }
  PushCooked(tracked, WM_MOUSELEAVE, 0, 0);
}

// Activation on click; true when the click is eaten.
bool ActivateOnClick(HWND target, LRESULT hit, UINT downMessage) {
  const HWND top = RootOf(target);
  auto w = LookupWindow(top);
  if (!w || top == GetActiveWindow() || (w->exStyle & WS_EX_NOACTIVATE)) return false;
  const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                      MAKELPARAM(static_cast<int>(hit), downMessage));
  // An answer other than the two refusals activates, including 0 from a procedure that ignores the
  // message. The handler may have destroyed the window, hence the IsWindow test.
  if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && IsWindow(top)) SetActiveWindow(top);
  return answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
}

// A display reports which buttons are held; releases it never saw (the window manager took them
// during a caption drag) are forgotten silently.
void SyncHeldButtons(int held) {
  // A negative value means the buttons are not reported. Otherwise bits 0, 1 and 2 stand for left,
  // right and middle: with held = 1, a right or middle button still marked down is cleared.
  if (held < 0) return;
  const int keys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  for (int i = 0; i < 3; ++i)
    if (!(held & (1 << i)) && KeyDown(keys[i])) SetKey(keys[i], false);
}

void CookMouse(const RawInput& in) {
  SetCursorPos(in.pt.x, in.pt.y);
  if (in.kind == RawKind::MouseMove) SyncHeldButtons(in.heldButtons);
  // Key state changes before ContinueMove can swallow the event, so the release that ends a
  // caption move still clears its button.
  if (in.kind != RawKind::MouseMove) SetKey(ButtonKey(in.button), in.kind == RawKind::ButtonDown);
  if (ContinueMove(in)) return;

  HWND target = GetCapture();
  LRESULT hit = HTCLIENT;
  if (!target) {
    target = in.window && IsWindow(in.window) ? DeepestWindowAt(in.window, in.pt) : nullptr;
    // A disabled child lets the mouse through to its parent; a disabled top-level takes none.
    while (target && !IsWindowEnabled(target) && (GetWindowLongW(target, GWL_STYLE) & WS_CHILD))
      target = GetParent(target);
    if (target && !IsWindowEnabled(target)) target = nullptr;
    if (target) hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(in.pt.x, in.pt.y));
  }
  // Comes before the early return below, so a pointer that moves onto nothing still ends the
  // hover.
  PostLeaveIfOff(target, hit);
  // A press on no window at all, ours or another program's, is on the desktop, which takes the
  // activation as it does on Windows: a pop-up menu ends as on any loss of the focus.
  if (!target && !in.window && in.kind == RawKind::ButtonDown && GetActiveWindow()) SetActiveWindow(nullptr);
  if (!target || hit == HTNOWHERE || hit == HTTRANSPARENT || hit == HTERROR) return;

  POINT client = in.pt;
  ScreenToClient(target, &client);
  // Each coordinate is packed into 16 bits: under capture a client x of -3 travels as 0xFFFD and
  // has to be read back as signed.
  const LPARAM clientPos = MAKELPARAM(client.x, client.y);
  const LPARAM screenPos = MAKELPARAM(in.pt.x, in.pt.y);
  const bool inClient = hit == HTCLIENT;

  if (in.kind == RawKind::MouseMove) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE));
    if (inClient)
      PushCooked(target, WM_MOUSEMOVE, MouseKeys(), clientPos);
    else
      PushCooked(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), screenPos);
    return;
  }
  if (in.kind == RawKind::ButtonUp) {
    if (inClient)
      PushCooked(target, ClientMessage(in.button, in.kind, false), MouseKeys(), clientPos);
    else
      PushCooked(target, NonClientMessage(in.button, in.kind, false), static_cast<WPARAM>(hit), screenPos);
    return;
  }
  const UINT down = inClient ? ClientMessage(in.button, in.kind, false) : NonClientMessage(in.button, in.kind, false);
  // Handlers run by the activation may destroy the target. An eaten press returns before
  // IsDoubleClick, so it does not count as a first click.
  if (ActivateOnClick(target, hit, down) || !IsWindow(target)) return;
  SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(hit), down));
  // IsDoubleClick stands first because it also records the press. CS_DBLCLKS matters in the client
  // area alone; a caption reports double clicks without it.
  const bool dbl = IsDoubleClick(target, down, in.pt, in.time) && (!inClient || WantsDoubleClicks(target));
  if (inClient)
    PushCooked(target, ClientMessage(in.button, in.kind, dbl), MouseKeys(), clientPos);
  else
    PushCooked(target, NonClientMessage(in.button, in.kind, dbl), static_cast<WPARAM>(hit), screenPos);
}

HWND KeyboardTarget() {
  HWND target = GetFocus();
  return target ? target : GetActiveWindow();
}

void CookKey(const RawInput& in) {
  const bool down = in.kind == RawKind::KeyDown;
  // Read before SetKey overwrites it. In the low 32 bits of lParam a first press gives 0x00000001,
  // a repeat 0x40000001 and a release 0xC0000001.
  const bool wasDown = KeyDown(static_cast<int>(in.vk));
  SetKey(static_cast<int>(in.vk), down);
  const HWND target = KeyboardTarget();
  if (!target) return;
  LPARAM flags = 1;
  if (wasDown) flags |= 1L << 30;
  if (!down) flags |= (1L << 30) | (1L << 31);
  PushCooked(target, down ? WM_KEYDOWN : WM_KEYUP, in.vk, flags);
}

void CookImeResult(const RawInput& in) {
  const HWND target = KeyboardTarget();
  auto w = LookupWindow(target);
  if (!w || in.text.empty()) return;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    // The messages carry just the last character, so the full text is kept with the window before
    // they are queued. A later result overwrites it.
    w->imeResult = in.text;
  }
  PushCooked(target, WM_IME_STARTCOMPOSITION, 0, 0);
  PushCooked(target, WM_IME_COMPOSITION, static_cast<WPARAM>(in.text.back()), GCS_RESULTSTR);
  PushCooked(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

}  // namespace

namespace win::detail {

// NextMessage calls this on the retrieving thread without holding its queue lock, since window
// procedures run in here. Results go through PushCooked to that thread's own queue.
void CookInput(const RawInput& in) {
  switch (in.kind) {
    case RawKind::MouseMove:
    case RawKind::ButtonDown:
    case RawKind::ButtonUp:
      CookMouse(in);
      break;
    case RawKind::Wheel: {
      SetCursorPos(in.pt.x, in.pt.y);
      HWND target = KeyboardTarget();
      if (!target) target = in.window;
      if (target && IsWindow(target))
        PushCooked(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeys()), in.delta),
                   MAKELPARAM(in.pt.x, in.pt.y));
      break;
    }
    case RawKind::KeyDown:
    case RawKind::KeyUp:
      CookKey(in);
      break;
    case RawKind::Char:
      if (HWND target = KeyboardTarget())
        for (wchar_t c : in.text) PushCooked(target, WM_CHAR, static_cast<WPARAM>(c), 1);
      break;
    case RawKind::ImeResult:
      CookImeResult(in);
      break;
    case RawKind::Activate:
      if (IsWindow(in.window) && IsWindowVisible(in.window)) SetActiveWindow(in.window);
      break;
    case RawKind::Deactivate:
      // A report that names a window counts only while that window is active, so a late one cannot
      // undo a newer activation.
      if (GetActiveWindow() && (!in.window || GetActiveWindow() == in.window)) SetActiveWindow(nullptr);
      break;
    case RawKind::Moved: {
      RECT rc;
      // Here pt is the window's top-left corner. A report that merely confirms the current
      // position causes no second move.
      if (GetWindowRect(in.window, &rc) && (rc.left != in.pt.x || rc.top != in.pt.y))
        SetWindowPos(in.window, nullptr, in.pt.x, in.pt.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | kSwpReportedByDisplay);
      break;
    }
  }
}

}  // namespace win::detail

namespace win::detail {

// The default answer to a press on a caption: the window follows the pointer until the release,
// moved by the display's window manager when it can, else by this layer.
void BeginCaptionMove(HWND hwnd) {
  const HWND root = RootOf(hwnd);
  // The button may be up again by now; a move started then would follow the pointer with no
  // release to end it.
  if (!root || !KeyDown(VK_LBUTTON)) return;
  POINT pt;
  GetCursorPos(&pt);
  if (TheDisplay().BeginMove(root, pt)) return;
  const RECT rc = ScreenRectOf(root);
  std::lock_guard<std::mutex> hold(S().lock);
  S().input.moving = root;
  S().input.moveStart = pt;
  S().input.moveRect = rc;
}

}  // namespace win::detail
