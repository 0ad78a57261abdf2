// Creating and destroying windows.
#include "display_backend.h"
#include "window_state.h"

#include <win/error.h>
#include <win/hooks.h>
#include <win/input.h>
#include <win/paint.h>
#include <win/thread.h>

#include <algorithm>

using namespace win::detail;

namespace win::detail {
std::shared_ptr<WindowClass> LookupClass(LPCWSTR name);
void RunCreateHooks(HWND hwnd, CBT_CREATEWNDW* info);
}  // namespace win::detail

namespace {

constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Gives the window its handle and links it to its parent or owner in one locked step. For a child,
// parentArg must be in the map, or at() throws.
HWND AddWindow(std::shared_ptr<Window> w, HWND parentArg) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  // The counter is raised before use, so the first handle is 0x10012 and the next 0x10014.
  w->hwnd = reinterpret_cast<HWND>(s.nextHandle += 2);
  if (w->style & WS_CHILD) {
    w->parent = parentArg;
    s.windows.at(reinterpret_cast<uintptr_t>(parentArg))
        ->children.insert(s.windows.at(reinterpret_cast<uintptr_t>(parentArg))->children.begin(), w->hwnd);
  } else {
    // The owner of a top-level window is always a top-level window.
    HWND owner = parentArg;
    // A child passed as owner is replaced by the top-level window that contains it.
    while (owner) {
      auto it = s.windows.find(reinterpret_cast<uintptr_t>(owner));
      if (it == s.windows.end() || !it->second->parent) break;
      owner = it->second->parent;
    }
    w->owner = owner;
  }
  s.windows.emplace(reinterpret_cast<uintptr_t>(w->hwnd), w);
  // RaiseLocked finds the window through the map, so this has to follow the emplace above.
  if (!w->parent) RaiseLocked(s, w->hwnd, (w->exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
  return w->hwnd;
}

void RemoveWindow(HWND hwnd) {
  State& s = S();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end()) return;
    if (HWND parent = it->second->parent) {
      auto p = s.windows.find(reinterpret_cast<uintptr_t>(parent));
      if (p != s.windows.end()) std::erase(p->second->children, hwnd);
    }
    RemoveFromZOrderLocked(s, hwnd);
    InputState& in = s.input;
    // Input state must not keep a handle that no longer names a window.
    for (HWND* h : {&in.focus, &in.active, &in.capture, &in.trackLeave, &in.grab, &in.moving, &in.lastClickWindow})
      if (*h == hwnd) *h = nullptr;
    s.windows.erase(it);
  }
  // Called after the lock is released, as calls into the display must be.
  TheDisplay().Destroyed(hwnd);
}

// Returns a copy, because RemoveWindow erases from the parent's list while SendNcDestroy loops
// over the children.
std::vector<HWND> ChildrenOf(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

std::vector<HWND> OwnedBy(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<HWND> owned;
  for (HWND h : s.zorder) {
    auto& w = s.windows.at(reinterpret_cast<uintptr_t>(h));
    if (w->owner == hwnd && !w->destroying) owned.push_back(h);
  }
  return owned;
}

// Parents hear WM_DESTROY before their children. The flag is set first, so a DestroyWindow call
// from the handler returns at once instead of starting over.
void SendDestroy(HWND hwnd) {
  if (auto w = LookupWindow(hwnd)) w->destroying = true;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(hwnd)) SendDestroy(child);
}

// Runs the other way, children first, so a parent's handle is still valid while its children go.
// The window leaves the map only after its WM_NCDESTROY handler has returned.
void SendNcDestroy(HWND hwnd) {
  for (HWND child : ChildrenOf(hwnd)) SendNcDestroy(child);
  KillWindowTimers(hwnd);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  RemoveWindow(hwnd);
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = LookupClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if ((style & WS_CHILD) && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A default x makes y irrelevant, and a default width does the same for height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);

  auto w = std::make_shared<Window>();
  w->thread = GetCurrentThreadId();
  w->queue = CurrentQueue();
  w->cls = cls;
  w->proc = cls->proc;
  w->title = title ? title : L"";
  const bool visible = (style & WS_VISIBLE) != 0;
  // The window starts hidden even when WS_VISIBLE was asked for; ShowWindow at the end makes the
  // change, so WM_SHOWWINDOW is sent once creation has succeeded.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->rect = RECT{x, y, x + width, y + height};
  w->restoreRect = w->rect;
  w->id = menu;
  w->instance = instance;
  const HWND hwnd = AddWindow(w, parent);

  // CREATESTRUCTW lists height before width and y before x. The style passed on still contains
  // WS_VISIBLE.
  CREATESTRUCTW cs{param, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   title, className, exStyle};
  CBT_CREATEWNDW cbt{&cs, HWND_TOP};
  RunCreateHooks(hwnd, &cbt);
  // Child windows are not announced to the display.
  if (!w->parent) TheDisplay().Created(hwnd, WindowLook{w->rect, w->title, w->style, w->exStyle, w->owner});

  MINMAXINFO mmi{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // The window is already in the map, so a refusal here or in WM_CREATE goes through the full
  // DestroyWindow path.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  RECT calc = w->rect;
  SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // A handler can destroy its own window during creation, hence the repeated IsWindow checks down
  // to the return.
  if (!IsWindow(hwnd)) return nullptr;
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  if (visible && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the thread that created a window may destroy it.
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  // Owned windows go before their owner. OwnedBy returns a separate list, so the z-order can
  // shrink during the loop.
  for (HWND owned : OwnedBy(hwnd)) DestroyWindow(owned);
  if (w->Visible()) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Done while the handle is still valid, before the destroy messages go out.
  DropFocusAndActivation(hwnd);
  SendDestroy(hwnd);
  SendNcDestroy(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }
