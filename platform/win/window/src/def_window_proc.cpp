// The default handling of messages.
#include "window_state.h"

#include <utility>
#include <win/imm.h>
#include <win/input.h>
#include <win/paint.h>
#include <win/raise_window.h>

using namespace win::detail;

namespace win::detail {
// Gives messages their standard effect when a window's own procedure passes them on.
// DefWindowProcW picks the action by message: some are answered on the spot, others change the
// window through public calls such as ShowWindow and DestroyWindow or go to helpers for cursor,
// icon, text and caption moves. Several actions send or post a further message, so the window's
// procedure gets another chance to step in: a system close command becomes WM_CLOSE, and finished
// input-method text becomes WM_IME_CHAR and then WM_CHAR.
LRESULT HandleTextMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SendMoveAndSize(HWND hwnd, const WINDOWPOS& wp);
void BeginCaptionMove(HWND hwnd);
}  // namespace win::detail

namespace {

constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Opposite edges and corners share a cursor because they resize along the same line. Other hits,
// the caption among them, get the arrow.
LPCWSTR CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    default:
      return IDC_ARROW;
  }
}

LRESULT SetDefaultCursor(HWND hwnd, LPARAM lParam) {
  // The hit code is a signed 16-bit value; without the SHORT cast, HTTRANSPARENT (-1) would read
  // as 65535.
  const LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
  auto w = LookupWindow(hwnd);
  if (hit == HTCLIENT && w && w->cls && w->cls->cursor) {
    SetCursor(w->cls->cursor);
    return FALSE;
  }
  SetCursor(LoadCursorW(nullptr, CursorForHit(hit)));
  return FALSE;
}

LRESULT SetIcon(HWND hwnd, WPARAM kind, LPARAM icon) {
  auto w = LookupWindow(hwnd);
  // kind indexes the icon array, so anything above ICON_BIG is turned away; being unsigned, it
  // cannot be negative.
  if (!w || kind > ICON_BIG) return 0;
  std::lock_guard<std::mutex> hold(S().lock);
  return reinterpret_cast<LRESULT>(std::exchange(w->icons[kind], reinterpret_cast<HICON>(icon)));
}

LRESULT GetIcon(HWND hwnd, WPARAM kind) {
  auto w = LookupWindow(hwnd);
  if (!w || kind > ICON_BIG) return 0;
  std::lock_guard<std::mutex> hold(S().lock);
  return reinterpret_cast<LRESULT>(w->icons[kind]);
}

void SendImeChars(HWND hwnd) {
  HIMC imc = ImmGetContext(hwnd);
  // The call with no buffer asks only for the size, which is in bytes: 8 bytes make two characters
  // where wchar_t is 4 bytes wide.
  const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
  std::wstring text(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
  ImmGetCompositionStringW(imc, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
  ImmReleaseContext(hwnd, imc);
  for (wchar_t c : text) SendMessageW(hwnd, WM_IME_CHAR, static_cast<WPARAM>(c), 1);
}

LRESULT SysCommand(HWND hwnd, WPARAM command) {
  // The low four bits of a system command are not part of its code, so 0xF012 is handled as
  // SC_MOVE (0xF010).
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      // Sent as a message instead of destroying the window here, so that a program can ask the
      // user or refuse.
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case SC_MOVE:
      BeginCaptionMove(hwnd);
      break;
    case SC_SIZE:
      break;
  }
  return 0;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A registered message gets its number at run time, so it cannot be a case label in the switch.
  if (msg == win::RaiseWindowMessage()) {
    // Another start of the program asked for this window.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    return 0;
  }
  switch (msg) {
    case WM_NCCREATE:
      // A zero answer would make the window's creation fail.
      return TRUE;
    case WM_NCHITTEST: {
      RECT rc;
      if (!GetWindowRect(hwnd, &rc)) return HTNOWHERE;
      // The point is in screen coordinates and its halves are read as signed, which monitors left
      // of or above the main one need. The whole rectangle counts as client area, so a program
      // that draws its own caption or edges must answer this message itself.
      return PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETCURSOR:
      return SetDefaultCursor(hwnd, lParam);
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        const HWND focus = GetFocus();
        // Focus that is already on the window or one of its children stays put, so activation does
        // not take it from a child control.
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty begin and end pair marks the area as painted; otherwise WM_PAINT would keep
      // coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      auto w = LookupWindow(hwnd);
      // 0 tells the sender that the background was not erased, 1 that it was.
      if (!w || !w->cls || !w->cls->background) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, w->cls->background);
      return 1;
    }
    case WM_WINDOWPOSCHANGED:
      // A procedure that handles this message without passing it on also skips SendMoveAndSize.
      SendMoveAndSize(hwnd, *reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return HandleTextMessage(hwnd, msg, wParam, lParam);
    case WM_SETICON:
      return SetIcon(hwnd, wParam, lParam);
    case WM_GETICON:
      return GetIcon(hwnd, wParam);
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTCAPTION)) BeginCaptionMove(hwnd);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // Only a window with a maximize box reacts to the double click, which switches between
      // maximized and restored.
      if (wParam == static_cast<WPARAM>(HTCAPTION) && (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
      return 0;
    case WM_SYSCOMMAND:
      return SysCommand(hwnd, wParam);
    case WM_IME_COMPOSITION:
      if (lParam & GCS_RESULTSTR) SendImeChars(hwnd);
      return 0;
    case WM_IME_CHAR:
      // Posted, not sent, so the character takes its turn in the message queue.
      PostMessageW(hwnd, WM_CHAR, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}
