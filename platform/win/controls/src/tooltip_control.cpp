// The tooltip class. Its state lives with the window (GWLP_USERDATA) on the window's thread.
#include "control_classes.h"

#include <gdiplus/gdi_text.h>
#include <win/gdi.h>
#include <win/paint.h>
#include <win/tooltips.h>
#include <win/window.h>

#include <algorithm>
#include <string>
#include <vector>

namespace win::controls {
namespace {

// Ids of the two timers on the tooltip window: the first counts down to showing the tip, the
// second to hiding it.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;
constexpr UINT kDefaultInitialMs = 500;
constexpr int kPadding = 4, kBelowPointer = 20;
constexpr COLORREF kBackColor = RGB(255, 255, 225);

// An area with a tip. hwnd and id together are its key; rect is in client coordinates of hwnd,
// because it is compared with the mouse position as the message carries it.
struct Tool {
  HWND hwnd;
  UINT_PTR id;
  RECT rect;
  std::wstring text;
};

struct ToolTip {
  std::vector<Tool> tools;
  bool active = true;
  // An index into tools, or -1 for none; erasing a tool shifts the later ones, so it has to be
  // reset then.
  int current = -1;  // the tool under the pointer
  POINT pointer{};   // screen position of the last move over it
  UINT initialMs = kDefaultInitialMs;
  UINT autoPopMs = 10 * kDefaultInitialMs;
  COLORREF textColor = RGB(0, 0, 0);
};

ToolTip* StateOf(HWND hwnd) { return reinterpret_cast<ToolTip*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Stops both countdowns, so a pending tip cannot appear afterwards. The current tool is kept:
// after a timeout or TTM_POP the tip stays away while the pointer moves within the same tool.
void Hide(HWND hwnd) {
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
}

// Also forgets the tool, so the next move over it starts a new countdown.
void Leave(HWND hwnd, ToolTip& tip) {
  Hide(hwnd);
  tip.current = -1;
}

HGDIOBJ TipFont() { return GetStockObject(DEFAULT_GUI_FONT); }

// Shows the current tool's text when the initial delay is over. The text is measured in the font
// Paint draws with, so a text of 60 by 12 pixels gets a window of 68 by 20.
void Pop(HWND hwnd, ToolTip& tip) {
  // A window timer repeats until killed; left running, it would show the tip again and restart the
  // pop timer each time.
  KillTimer(hwnd, kShowTimer);
  if (tip.current < 0 || tip.current >= static_cast<int>(tip.tools.size())) return;
  const std::wstring& text = tip.tools[static_cast<size_t>(tip.current)].text;
  SetWindowTextW(hwnd, text.c_str());
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, TipFont());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // SWP_NOACTIVATE leaves the focus with the window the user is working in.
  SetWindowPos(hwnd, HWND_TOPMOST, tip.pointer.x, tip.pointer.y + kBelowPointer, size.cx + 2 * kPadding,
               size.cy + 2 * kPadding, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kPopTimer, tip.autoPopMs, nullptr);
}

// Handles a mouse message that the application passed on from a tool's window. A move over a new
// tool starts the countdown; a move elsewhere, a button or leaving the window ends it.
void Relay(HWND hwnd, ToolTip& tip, const MSG& msg) {
  if (!tip.active) return;
  if (msg.message != WM_MOUSEMOVE) {
    if (msg.message == WM_MOUSELEAVE || (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONUP))
      Leave(hwnd, tip);
    return;
  }
  POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  const auto over = std::find_if(tip.tools.begin(), tip.tools.end(),
                                 [&](const Tool& tool) { return tool.hwnd == msg.hwnd && PtInRect(&tool.rect, at); });
  if (over == tip.tools.end()) {
    Leave(hwnd, tip);
    return;
  }
  // Converted only after the hit test, which needs client coordinates, while the tip is placed on
  // the screen.
  ClientToScreen(msg.hwnd, &at);
  // Stored even when the tool is unchanged, so the tip opens at the latest position, not where the
  // pointer entered.
  tip.pointer = at;
  const int index = static_cast<int>(over - tip.tools.begin());
  if (index == tip.current) return;  // resting on the same tool: the tip keeps its course
  // Moving straight from one tool to another hides the old tip and waits the full delay again.
  Hide(hwnd);
  tip.current = index;
  SetTimer(hwnd, kShowTimer, tip.initialMs, nullptr);
}

// A negative value restores the default. TTDT_AUTOMATIC sets both delays: 30 gives 30 ms before
// showing and 300 ms before hiding. Timers already running keep their time.
void SetDelay(ToolTip& tip, WPARAM which, int ms) {
  const UINT value = ms < 0 ? kDefaultInitialMs : static_cast<UINT>(ms);
  if (which == TTDT_AUTOMATIC) {
    tip.initialMs = value;
    tip.autoPopMs = 10 * value;
  } else if (which == TTDT_INITIAL) {
    tip.initialMs = value;
  } else if (which == TTDT_AUTOPOP) {
    tip.autoPopMs = ms < 0 ? 10 * kDefaultInitialMs : value;
  }
}

void Paint(HWND hwnd, const ToolTip& tip) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH edge = CreateSolidBrush(RGB(118, 118, 118));
  FillRect(dc, &rc, edge);
  DeleteObject(edge);
  // The smaller second fill leaves a border one pixel wide.
  RECT inside = rc;
  InflateRect(&inside, -1, -1);
  HBRUSH back = CreateSolidBrush(kBackColor);
  FillRect(dc, &inside, back);
  DeleteObject(back);
  HGDIOBJ old = SelectObject(dc, TipFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, tip.textColor);
  const std::wstring text = [&] {
    wchar_t buffer[1024] = {};
    GetWindowTextW(hwnd, buffer, 1024);
    return std::wstring(buffer);
  }();
  DrawTextW(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// Replacing a tool in place keeps the other indexes valid, including the current one. The text is
// copied, so the caller's string may go away after the call.
LRESULT AddTool(ToolTip& tip, const TOOLINFOW* info) {
  if (!info || !info->hwnd) return FALSE;
  Tool tool{info->hwnd, info->uId, info->rect, info->lpszText ? info->lpszText : L""};
  auto same = std::find_if(tip.tools.begin(), tip.tools.end(),
                           [&](const Tool& t) { return t.hwnd == tool.hwnd && t.id == tool.id; });
  if (same != tip.tools.end())
    *same = std::move(tool);
  else
    tip.tools.push_back(std::move(tool));
  return TRUE;
}

void DeleteTool(HWND hwnd, ToolTip& tip, const TOOLINFOW* info) {
  if (!info) return;
  auto same = std::find_if(tip.tools.begin(), tip.tools.end(),
                           [&](const Tool& t) { return t.hwnd == info->hwnd && t.id == info->uId; });
  if (same == tip.tools.end()) return;
  // Comes before the erase, after which the current index could name another tool or none.
  Leave(hwnd, tip);
  tip.tools.erase(same);
}

}  // namespace

LRESULT ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ToolTip));
  // Null before WM_NCCREATE and after WM_NCDESTROY; such messages get the default handling.
  ToolTip* tip = StateOf(hwnd);
  if (!tip) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      // Cleared before the delete, so that a later message cannot find the freed state.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete tip;
      break;
    case TTM_ACTIVATE:
      tip->active = wParam != 0;
      if (!tip->active) Leave(hwnd, *tip);
      return 0;
    case TTM_ADDTOOLW:
      return AddTool(*tip, reinterpret_cast<const TOOLINFOW*>(lParam));
    case TTM_DELTOOLW:
      DeleteTool(hwnd, *tip, reinterpret_cast<const TOOLINFOW*>(lParam));
      return 0;
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(tip->tools.size());
    case TTM_SETDELAYTIME:
      // The cast to short brings back the sign: a low word of 0xFFFF becomes -1 and selects the
      // default.
      SetDelay(*tip, wParam, static_cast<int>(static_cast<short>(LOWORD(lParam))));
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      tip->textColor = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_RELAYEVENT:
      if (lParam) Relay(hwnd, *tip, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_POP:
      Hide(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) Pop(hwnd, *tip);
      if (wParam == kPopTimer) Hide(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *tip);
      return 0;
    // Paint covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      Leave(hwnd, *tip);  // the pointer reached the tip itself: it gets out of the way
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace win::controls
