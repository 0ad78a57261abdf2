// Window attributes (styles, procedure, user data, text) and relations between windows.
#include "display_backend.h"
#include "window_state.h"

#include <utility>
#include <win/error.h>
#include <win/thread.h>

#include <algorithm>
#include <cwchar>

using namespace win::detail;

namespace {

// Serves both as the desktop's handle and as its key in the window map.
constexpr uintptr_t kDesktopHandle = 0x10000;

int CopyText(const std::wstring& text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // One place is kept for the terminator: "window" into a capacity of 5 copies "wind" and returns
  // 4.
  const int n = std::min(static_cast<int>(text.size()), capacity - 1);
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = L'\0';
  return n;
}

// A null class name or title matches everything. Class names are compared without regard to case,
// titles exactly.
bool Matches(const Window& w, LPCWSTR className, LPCWSTR title) {
  if (className && LowerCase(w.cls ? w.cls->name : L"") != LowerCase(className)) return false;
  if (title && w.title != title) return false;
  return true;
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = LookupWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_ID:
      return reinterpret_cast<LONG_PTR>(w->id);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    default:
      // 0 can also be a real value, such as unset user data. Success does not clear the last
      // error, so a caller who must tell the two apart clears it beforehand.
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = LookupWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  State& s = S();
  // A unique_lock, because the extended-style case has to let go before the function ends.
  std::unique_lock<std::mutex> hold(s.lock);
  LONG_PTR old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      // The exclusive or leaves the bits that changed, so the window is restacked only when its
      // topmost state flips.
      if ((old ^ value) & WS_EX_TOPMOST) {
        RaiseLocked(s, hwnd, (value & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST);
        // The new order is recorded under the lock, but the display is called without it. Only
        // windows without a parent are reported.
        hold.unlock();
        if (!w->parent) TheDisplay().Restacked(hwnd, (value & WS_EX_TOPMOST) != 0);
      }
      break;
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_USERDATA:
      old = std::exchange(w->userData, value);
      break;
    case GWLP_ID:
      old = reinterpret_cast<LONG_PTR>(std::exchange(w->id, reinterpret_cast<HMENU>(value)));
      break;
    // GWLP_HINSTANCE also ends here: it can be read but not set.
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  // Sent as a message so that the window's own procedure can handle the text; HandleTextMessage
  // holds the default.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity) {
  auto w = LookupWindow(hwnd);
  return w && w->cls ? CopyText(w->cls->name, buffer, capacity) : 0;
}

namespace win::detail {

// The default handling of the text messages, on the window record.
LRESULT HandleTextMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT: {
      {
        std::lock_guard<std::mutex> hold(S().lock);
        // A null text clears the title.
        w->title = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      }
      // The inner block has ended, so the display is called without the lock.
      if (!w->parent) TheDisplay().Retitled(hwnd, w->title);
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard<std::mutex> hold(S().lock);
      // wParam is the buffer's size in characters, terminator included, whereas WM_GETTEXTLENGTH
      // leaves the terminator out; a caller sizing a buffer adds one.
      return CopyText(w->title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> hold(S().lock);
      return static_cast<LRESULT>(w->title.size());
    }
    default:
      return 0;
  }
}

}  // namespace win::detail

HWND GetParent(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  // A child window gives its parent; a window without one gives its owner, which may be null.
  return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  auto w = LookupWindow(hwnd);
  if (!w) return nullptr;
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  switch (relation) {
    case GW_OWNER:
      return w->owner;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Siblings are the parent's children, or the top-level order for a window without a parent.
      // at() throws on a missing key, so a parent's record has to outlast its children's.
      const std::vector<HWND>* list = &s.zorder;
      if (w->parent) list = &s.windows.at(reinterpret_cast<uintptr_t>(w->parent))->children;
      auto it = std::find(list->begin(), list->end(), hwnd);
      if (it == list->end()) return nullptr;
      if (relation == GW_HWNDNEXT) return (it + 1 == list->end()) ? nullptr : *(it + 1);
      return it == list->begin() ? nullptr : *(it - 1);
    }
    default:
      return nullptr;
  }
}

HWND GetDesktopWindow() {
  const HWND desktop = reinterpret_cast<HWND>(kDesktopHandle);
  State& s = S();
  const RECT screen = TheDisplay().ScreenRect();
  std::lock_guard<std::mutex> hold(s.lock);
  // The record is made on the first call, when the lookup inserts an empty slot. It is not put in
  // the z-order, so searches and sibling walks do not meet it.
  auto& w = s.windows[kDesktopHandle];
  if (!w) {
    w = std::make_shared<Window>();
    w->hwnd = desktop;
    w->style = WS_VISIBLE | WS_POPUP;
  }
  // Refreshed on every call, so the desktop follows a change of screen size.
  w->rect = screen;
  return desktop;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR title) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<HWND> candidates = s.zorder;
  // A null parent and the desktop both mean the top-level windows.
  if (parent && parent != reinterpret_cast<HWND>(kDesktopHandle)) {
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(parent));
    if (it == s.windows.end()) return nullptr;
    candidates = it->second->children;
  }
  auto start = candidates.begin();
  // The search resumes behind this window, so passing the last result back finds the next match.
  // If it is not among the candidates, start is at the end and nothing is found.
  if (after) {
    start = std::find(candidates.begin(), candidates.end(), after);
    if (start != candidates.end()) ++start;
  }
  for (auto it = start; it != candidates.end(); ++it) {
    auto w = s.windows.find(reinterpret_cast<uintptr_t>(*it));
    if (w != s.windows.end() && Matches(*w->second, className, title)) return *it;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) { return FindWindowExW(nullptr, nullptr, className, title); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  // Every window in the map is reported as belonging to the calling process.
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  // Climbs the parent links from hwnd, so deeper descendants count too, but a window is not its
  // own child and owners are not followed.
  for (auto w = LookupWindow(hwnd); w && w->parent; w = LookupWindow(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // The state did not change: disabling an already disabled window compares true with true and
  // returns TRUE without a WM_ENABLE. The result is the earlier disabled state, not success.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  // Sent after the lock is released, since the window procedure may call functions here that take
  // it.
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
