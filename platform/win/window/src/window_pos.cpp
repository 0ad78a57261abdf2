// Geometry, visibility and z-order.
#include "display_backend.h"
#include "window_state.h"

#include <win/error.h>
#include <win/input.h>
#include <win/paint.h>
#include <win/system.h>

#include <algorithm>

using namespace win::detail;

namespace {

// Throws std::out_of_range when the handle has no entry in the window map, so a window must be in
// the map for as long as it is in the z-order.
bool IsTopmost(State& s, HWND hwnd) {
  return (s.windows.at(reinterpret_cast<uintptr_t>(hwnd))->exStyle & WS_EX_TOPMOST) != 0;
}

// Counts the topmost windows at the front, which gives the insertion index just behind them: [T1,
// T2, A, B] gives 2. When all are topmost, the index is the end of the list.
size_t FirstNormal(State& s) {
  size_t i = 0;
  while (i < s.zorder.size() && IsTopmost(s, s.zorder[i])) ++i;
  return i;
}

// Owned windows stay above their owner, in their own order.
void LiftOwnedLocked(State& s, HWND owner) {
  auto pos = std::find(s.zorder.begin(), s.zorder.end(), owner);
  if (pos == s.zorder.end()) return;
  // Only owned windows found behind the owner are collected; those already in front stay put. They
  // are gathered first because the erase and insert below invalidate iterators.
  std::vector<HWND> owned;
  for (auto it = pos + 1; it != s.zorder.end(); ++it)
    if (s.windows.at(reinterpret_cast<uintptr_t>(*it))->owner == owner) owned.push_back(*it);
  // Each window goes directly in front of the owner, which keeps their order: [O, A, B] becomes
  // [A, O, B], then [A, B, O].
  for (HWND h : owned) {
    std::erase(s.zorder, h);
    s.zorder.insert(std::find(s.zorder.begin(), s.zorder.end(), owner), h);
  }
  // A window lifted here may have left its own owned windows behind it, so the same step runs for
  // each one moved.
  for (HWND h : owned) LiftOwnedLocked(s, h);
}

// Children carry no topmost band, so the three "top" values all mean the front of the sibling
// list. Caller holds the lock.
void ReorderChildLocked(State& s, Window& w, HWND insertAfter) {
  auto& siblings = s.windows.at(reinterpret_cast<uintptr_t>(w.parent))->children;
  std::erase(siblings, w.hwnd);
  if (insertAfter == HWND_BOTTOM)
    siblings.push_back(w.hwnd);
  else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)
    siblings.insert(siblings.begin(), w.hwnd);
  else {
    auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
    // An insertAfter that is not a sibling, or is the window itself (just erased), puts the window
    // at the front.
    siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, w.hwnd);
  }
}

// dx and dy are the screen position of the origin that w.rect is measured from: 0, 0 for a
// top-level window, the parent's screen corner for a child.
bool ContainsForHit(const Window& w, POINT screen, int dx, int dy) {
  RECT rc = w.rect;
  OffsetRect(&rc, dx, dy);
  if (!w.Visible() || w.minimized || (w.exStyle & WS_EX_TRANSPARENT) || !PtInRect(&rc, screen)) return false;
  const int x = screen.x - rc.left, y = screen.y - rc.top;
  if (w.hasShape && !w.shape.Contains(x, y)) return false;
  // A layered window lets the pointer through where it is fully transparent.
  if (w.Layered() && !w.parent) {
    // The presented image can be smaller than the window. Points beyond it miss, and At is not
    // asked for a pixel outside the image.
    if (x >= w.presented.width || y >= w.presented.height) return false;
    return (w.presented.At(x, y) >> 24) != 0;
  }
  return true;
}

// Siblings are stored front first, so the first hit wins and the search goes on inside it. With a
// parent at (100, 100) and a child at (10, 20), grandchildren are measured from (110, 120). The
// window passed in is not tested itself; it is the answer when no child matches.
HWND ChildAtLocked(State& s, const Window& w, POINT screen, int dx, int dy) {
  for (HWND h : w.children) {
    const Window& c = *s.windows.at(reinterpret_cast<uintptr_t>(h));
    if (ContainsForHit(c, screen, dx, dy)) return ChildAtLocked(s, c, screen, dx + c.rect.left, dy + c.rect.top);
  }
  return w.hwnd;
}

// Window states are read under the lock by other threads (hit tests of injected input).
void SetFlag(bool& flag, bool value) {
  // The mutex is not recursive, so callers must not hold it. It is free again on return, before
  // they send messages.
  std::lock_guard<std::mutex> hold(S().lock);
  flag = value;
}

// Minimized is tested first because both flags can be set: minimizing a maximized window leaves
// maximized on.
WPARAM SizeKind(const Window& w) {
  if (w.minimized) return SIZE_MINIMIZED;
  return w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

}  // namespace

namespace win::detail {

// Moves a window within its siblings or, for a top-level window, within the z-order, and updates
// the topmost bit to match. The caller holds the lock, and the window must already be in the map.
void RaiseLocked(State& s, HWND hwnd, HWND insertAfter) {
  Window& w = *s.windows.at(reinterpret_cast<uintptr_t>(hwnd));
  if (w.parent) {
    ReorderChildLocked(s, w, insertAfter);
    return;
  }
  // Erasing first prevents a duplicate entry and keeps the window out of the FirstNormal count
  // below. A new window that is not in the list yet passes through unharmed.
  std::erase(s.zorder, hwnd);
  if (insertAfter == HWND_TOPMOST) {
    w.exStyle |= WS_EX_TOPMOST;
    s.zorder.insert(s.zorder.begin(), hwnd);
  } else if (insertAfter == HWND_NOTOPMOST) {
    w.exStyle &= ~WS_EX_TOPMOST;
    s.zorder.insert(s.zorder.begin() + FirstNormal(s), hwnd);
  } else if (insertAfter == HWND_TOP) {
    s.zorder.insert((w.exStyle & WS_EX_TOPMOST) ? s.zorder.begin() : s.zorder.begin() + FirstNormal(s), hwnd);
  } else if (insertAfter == HWND_BOTTOM) {
    // Going to the bottom also ends topmost status, so the bit does not contradict the window's
    // place at the back.
    w.exStyle &= ~WS_EX_TOPMOST;
    s.zorder.push_back(hwnd);
  } else {
    auto it = std::find(s.zorder.begin(), s.zorder.end(), insertAfter);
    // An unknown insertAfter falls back to the front of the normal windows.
    s.zorder.insert(it == s.zorder.end() ? s.zorder.begin() + FirstNormal(s) : it + 1, hwnd);
  }
  // The owner may now be in front of windows it owns, so they are lifted back over it.
  LiftOwnedLocked(s, hwnd);
}

// Has no effect for child windows, which live in their parent's list instead.
void RemoveFromZOrderLocked(State& s, HWND hwnd) { std::erase(s.zorder, hwnd); }

// Default handling of WM_WINDOWPOSCHANGED: the WM_MOVE and WM_SIZE a window expects.
void SendMoveAndSize(HWND hwnd, const WINDOWPOS& wp) {
  auto w = LookupWindow(hwnd);
  if (!w) return;
  // SetWindowPos adds SWP_NOMOVE and SWP_NOSIZE when nothing changed, so these messages report
  // real changes only.
  if (!(wp.flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (!(wp.flags & SWP_NOSIZE)) SendMessageW(hwnd, WM_SIZE, SizeKind(*w), MAKELPARAM(w->Width(), w->Height()));
}

}  // namespace win::detail

BOOL GetWindowRect(HWND hwnd, LPRECT rc) {
  if (!rc || !IsWindow(hwnd)) return FALSE;
  *rc = ScreenRectOf(hwnd);
  return TRUE;
}

// The client area is as large as the whole window: this layer keeps no separate frame size.
BOOL GetClientRect(HWND hwnd, LPRECT rc) {
  auto w = LookupWindow(hwnd);
  if (!rc || !w) return FALSE;
  std::lock_guard<std::mutex> hold(S().lock);
  *rc = RECT{0, 0, w->Width(), w->Height()};
  return TRUE;
}

// The window's top-left corner serves as the client origin, in line with GetClientRect.
BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  const RECT rc = ScreenRectOf(hwnd);
  pt->x += rc.left;
  pt->y += rc.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  const RECT rc = ScreenRectOf(hwnd);
  pt->x -= rc.left;
  pt->y -= rc.top;
  return TRUE;
}

// A null handle stands for the screen, and so in effect does an unknown one, because ScreenRectOf
// returns an empty rectangle for it. From a window at (100, 50) to one at (30, 70), each point
// shifts by (70, -20); the result packs that shift into low and high words.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  const RECT a = from ? ScreenRectOf(from) : RECT{};
  const RECT b = to ? ScreenRectOf(to) : RECT{};
  const int dx = a.left - b.left, dy = a.top - b.top;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Works in three stages: the window may edit the request, the result is stored under the lock,
// then the display and the window are told with the lock released. The desktop window has no queue
// and is refused.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool reported = (flags & kSwpReportedByDisplay) != 0;
  // The private bit is removed here so that window procedures do not see it in WINDOWPOS.
  flags &= ~kSwpReportedByDisplay;
  WINDOWPOS wp{hwnd, insertAfter, x, y, width, height, flags};
  {
    std::lock_guard<std::mutex> hold(S().lock);
    // Ignored arguments are replaced with the current geometry, so the handler sees true values
    // instead of, say, the zeros ShowWindow passes.
    if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE) wp.cx = w->Width(), wp.cy = w->Height();
  }
  // The handler may change wp, so the code below applies wp and not the original arguments.
  SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));

  bool moved = false, sized = false, restacked = false, shown = false, hidden = false;
  RECT now{};
  {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // The handler may have destroyed the window. The shared pointer keeps the object alive, but
    // its handle is gone from the map.
    if (!s.windows.count(reinterpret_cast<uintptr_t>(hwnd))) return FALSE;
    // Position first, then size: (10, 10, 110, 60) moved to (30, 40) becomes (30, 40, 130, 90).
    // Negative sizes are clamped to 0.
    RECT next = w->rect;
    if (!(wp.flags & SWP_NOMOVE))
      next = RECT{wp.x, wp.y, wp.x + (next.right - next.left), wp.y + (next.bottom - next.top)};
    if (!(wp.flags & SWP_NOSIZE))
      next.right = next.left + std::max(wp.cx, 0), next.bottom = next.top + std::max(wp.cy, 0);
    // Compared with the old rectangle, so this must come before w->rect is overwritten.
    moved = next.left != w->rect.left || next.top != w->rect.top;
    sized = (next.right - next.left) != w->Width() || (next.bottom - next.top) != w->Height();
    w->rect = next;
    now = next;
    if (!(wp.flags & SWP_NOZORDER)) {
      RaiseLocked(s, hwnd, wp.hwndInsertAfter);
      restacked = true;
    }
    if ((wp.flags & SWP_SHOWWINDOW) && !w->Visible()) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((wp.flags & SWP_HIDEWINDOW) && w->Visible()) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    // A new size or a first showing needs a full repaint; a plain move leaves the invalid region
    // as it was.
    if (sized || shown) {
      w->invalid = Region(RECT{0, 0, w->Width(), w->Height()});
      w->erase = true;
    }
  }
  const bool topLevel = !w->parent;
  // Moving or resizing alone does not activate; the window must have been shown or restacked and
  // be visible now.
  const bool activate = topLevel && !(wp.flags & SWP_NOACTIVATE) && (shown || restacked) && w->Visible() &&
                        !(w->exStyle & WS_EX_NOACTIVATE);
  if (topLevel) {
    Display& d = TheDisplay();
    // The display already has the window where it said, unless the window changed that.
    const bool whereReported = reported && !sized && now.left == x && now.top == y;
    // If the display reported x = 50 but the handler changed it to 0, the places differ and the
    // display is asked to move the window.
    if ((moved || sized) && !whereReported) d.Moved(hwnd, now);
    if (restacked) d.Restacked(hwnd, (w->exStyle & WS_EX_TOPMOST) != 0);
    if (shown || hidden) d.Shown(hwnd, shown, activate);
  }
  if (hidden) DropFocusAndActivation(hwnd);
  if (activate) SetActiveWindow(hwnd);
  // The flags now say what really changed, which SendMoveAndSize relies on.
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  wp.x = now.left, wp.y = now.top, wp.cx = now.right - now.left, wp.cy = now.bottom - now.top;
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

// The null insertAfter has no effect, since SWP_NOZORDER is set.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// Returns whether the window was visible before the call, not whether the command succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  const bool wasVisible = w->Visible();
  const UINT noActivate = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | noActivate);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // A hidden window is first shown without activation, so that it exists on the display as a
      // minimized window.
      if (!wasVisible) {
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | noActivate);
      }
      if (!w->minimized) {
        SetFlag(w->minimized, true);
        TheDisplay().Minimized(hwnd, true);
        DropFocusAndActivation(hwnd);
        SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    case SW_MAXIMIZE: {
      // Saved only on the way into the maximized state; a repeated SW_MAXIMIZE would otherwise
      // store the maximized rectangle as the one to restore.
      if (!w->maximized) {
        // ScreenRectOf takes the lock itself, so it has to run before the guard below.
        const RECT normal = ScreenRectOf(hwnd);
        std::lock_guard<std::mutex> hold(S().lock);
        w->restoreRect = normal;
      }
      SetFlag(w->maximized, true);
      SetFlag(w->minimized, false);
      RECT area{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
      SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_SHOWWINDOW);
      break;
    }
    default: {
      const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
      const bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL;
      // Minimized is undone first and alone. A window that was maximized and then minimized
      // returns to maximized, and a second SW_RESTORE brings back restoreRect.
      if (restore && w->minimized) {
        SetFlag(w->minimized, false);
        TheDisplay().Minimized(hwnd, false);
        // Sent directly because the rectangle did not change, so SetWindowPos would not report a
        // size.
        SendMessageW(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(w->Width(), w->Height()));
      } else if (restore && w->maximized) {
        SetFlag(w->maximized, false);
        const RECT r = w->restoreRect;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
      // The two no-activate commands also leave the z-order alone; the others bring the window to
      // the front.
      SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
      break;
    }
  }
  return wasVisible ? TRUE : FALSE;
}

// Any thread may ask while the window's own thread shows or hides it: read under the lock.
BOOL IsWindowVisible(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  // Climbs through the parents: one hidden ancestor makes the window invisible, and a handle not
  // in the map ends the loop with FALSE.
  for (auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd)); it != s.windows.end();) {
    const Window& w = *it->second;
    if (!w.Visible()) return FALSE;
    if (!w.parent) return TRUE;
    it = s.windows.find(reinterpret_cast<uintptr_t>(w.parent));
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> hold(S().lock);
  return w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> hold(S().lock);
  return w->maximized ? TRUE : FALSE;
}

// Without SWP_NOACTIVATE, this can also activate a visible top-level window.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The z-order runs front to back, so the first window that accepts the point wins. Hidden,
// minimized and see-through windows let the search go on behind them.
HWND WindowFromPoint(POINT screen) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  for (HWND h : s.zorder) {
    const Window& w = *s.windows.at(reinterpret_cast<uintptr_t>(h));
    if (ContainsForHit(w, screen, 0, 0)) return ChildAtLocked(s, w, screen, w.rect.left, w.rect.top);
  }
  return nullptr;
}

// Requests collected between BeginDeferWindowPos and EndDeferWindowPos; the handle given to the
// caller is the pointer to this object.
struct HDWP__ {
  std::vector<WINDOWPOS> moves;
};

HDWP BeginDeferWindowPos(int count) {
  auto* batch = new HDWP__;
  // The count is only a size hint. A negative one is clamped, as it would turn into a huge size_t
  // and make reserve throw.
  batch->moves.reserve(std::max(count, 0));
  return batch;
}

// Only records the request; the window handle is first looked up when the batch is applied.
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!batch) return nullptr;
  batch->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, width, height, flags});
  return batch;
}

// Applies the requests one after another in the order they were added. A failed one does not stop
// the rest or change the result. The batch is deleted, so its handle must not be used again.
BOOL EndDeferWindowPos(HDWP batch) {
  if (!batch) return FALSE;
  for (const WINDOWPOS& m : batch->moves) SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags);
  delete batch;
  return TRUE;
}

// A null or unknown region removes the shape, making the whole rectangle count for hit tests
// again.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  auto shape = FindGdi<RegionObject>(rgn);
  {
    std::lock_guard<std::mutex> hold(S().lock);
    w->hasShape = shape != nullptr;
    w->shape = shape ? shape->region : Region();
  }
  // The region was copied above, so the handle is consumed here. When the window is unknown, the
  // function returns earlier and the caller still owns it.
  if (rgn) DeleteObject(rgn);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

namespace win::detail {

// The deepest visible child of a top-level window under a screen point; the window itself when
// no child is there (also when the point lies outside, as during a pointer grab).
HWND DeepestWindowAt(HWND top, POINT screen) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(top));
  // Null means the window is gone, unlike a point that hits no child.
  if (it == s.windows.end()) return nullptr;
  const Window& w = *it->second;
  return ChildAtLocked(s, w, screen, w.rect.left, w.rect.top);
}

}  // namespace win::detail
