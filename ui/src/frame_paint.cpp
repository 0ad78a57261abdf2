// Repainting: requests between two repaints are joined into one dirty rectangle and one posted
// WM_UI_REDRAW; a repaint paints only the views that reach into that rectangle, clipped to it,
// and presents only that part of the window.
#include <gdiplus/graphics.h>
#include <ui/canvas.h>
#include <ui/frame.h>
#include <ui/frame_shadow.h>

#include <algorithm>

namespace {

bool HasArea(const UIRect& r) { return r.width > 0 && r.height > 0; }

UIRect Union(const UIRect& a, const UIRect& b) {
  if (!HasArea(a)) return b;
  if (!HasArea(b)) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

UIRect Intersection(const UIRect& a, const UIRect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// Where a view and what it holds can paint, for a view at (x, y) in the root: a clipped view keeps
// its children inside, an unclipped one may have them stick out.
UIRect TreeBounds(const UIView* view, int x, int y) {
  UIRect bounds{x, y, view->GetWidth(), view->GetHeight()};
  if (view->IsClipped()) return bounds;
  for (const UIRefPtr<UIView>& child : view->GetChildren())
    if (child->IsVisible() && child->GetWidth() > 0 && child->GetHeight() > 0)
      bounds = Union(bounds, TreeBounds(child.get(), x + child->GetX(), y + child->GetY()));
  return bounds;
}

}  // namespace

void UIFrame::InvalidateView(UIView* view) {
  // What a view asks for while the tree paints is in this picture already: views that lay out
  // while they paint would otherwise repaint without end.
  if (!m_hWnd || m_painting) return;
  const UIRect where = view->GetRectInRoot();
  const UIRect r = TreeBounds(view, where.x, where.y);
  if (!HasArea(r)) return;
  m_dirty = Union(m_dirty, r);
  PostRedraw();
}

void UIFrame::InvalidateAll() {
  if (!m_hWnd) return;
  m_paintAll = true;
  PostRedraw();
}

void UIFrame::PostRedraw() {
  if (m_redrawPosted) return;
  m_redrawPosted = ::PostMessageW(m_hWnd, WM_UI_REDRAW, 0, 0) != FALSE;
}

LRESULT UIFrame::OnRedrawMessage(WPARAM, LPARAM) {
  m_redrawPosted = false;
  if (m_paintAll || HasArea(m_dirty)) Redraw();
  return 0;
}

void UIFrame::Redraw() {
  // A hidden window is painted when it shows: presenting it would only fill the window layer's
  // and the display's copies of pixels nobody sees.
  // A minimised one has no area (OnSize gave the view none) and no canvas.
  if (!m_hWnd || !::IsWindowVisible(m_hWnd) || GetWidth() <= 0 || GetHeight() <= 0) return;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const int ww = window.right - window.left, wh = window.bottom - window.top;
  if (!m_canvas || m_canvas->GetWidth() != ww || m_canvas->GetHeight() != wh) {
    m_canvas = std::make_unique<UICanvas>(ww, wh);
    m_paintAll = true;
  }
  // Nothing asked for: a repaint of everything, as a caller of Redraw expects.
  const UIRect whole{0, 0, ww, wh};
  const UIRect area = m_paintAll || !HasArea(m_dirty) ? whole : Intersection(m_dirty, whole);
  m_dirty = {};
  m_paintAll = false;
  if (!HasArea(area)) return;
  const bool layered = (::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  m_canvas->Reset();
  // A clip slows every drawing call down: a repaint of everything goes without.
  if (!(area == whole)) m_canvas->ClipRectAbsolute(area.x, area.y, area.width, area.height);
  // What the views leave unpainted is the same after any repaint: transparent, black when opaque.
  m_canvas->GetGraphics()->Clear(Gdiplus::Color(0));
  m_painting = true;
  PaintView(this, area, area == whole);
  m_painting = false;
  const RECT changed{area.x, area.y, area.x + area.width, area.y + area.height};
  // The canvas pixels are a DIB section selected into the canvas's own DC: both presentation
  // paths read them from there.
  if (layered) {
    PresentLayered(m_hWnd, *m_canvas, GetWidth(), GetHeight(), &changed);
  } else {
    HRGN clip = ::CreateRectRgn(changed.left, changed.top, changed.right, changed.bottom);
    HDC dc = ::GetDCEx(m_hWnd, clip, DCX_CACHE | DCX_INTERSECTRGN);
    ::DeleteObject(clip);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(child)) continue;
      RECT rc{};
      ::GetWindowRect(child, &rc);
      POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
      ::MapWindowPoints(nullptr, m_hWnd, corners, 2);
      ::ExcludeClipRect(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    ::BitBlt(dc, area.x, area.y, area.width, area.height, m_canvas->GetDC(), area.x, area.y, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
  }
}

// Each view paints between a save and a restore of its own; a child's origin and clip changes
// never reach its siblings. Only visible views are descended into, so the view's own flag
// stands for its ancestors' as well. A view whose tree lies outside the area is left out.
void UIFrame::PaintView(UIView* view, const UIRect& area, bool everything) {
  if (!view->IsVisible() || view->GetWidth() < 1 || view->GetHeight() < 1) return;
  UICanvas& canvas = *m_canvas;
  if (!everything && !HasArea(Intersection(TreeBounds(view, canvas.GetOriginX(), canvas.GetOriginY()), area))) return;
  if (view->IsClipped()) {
    const UIRect r = view->GetRectInRoot();
    canvas.ClipRectAbsolute(r.x, r.y, r.width, r.height);
  }
  view->OnPrePaint(canvas);
  canvas.Save();
  view->OnPaint(canvas);
  for (size_t i = 0; i < view->GetChildren().size(); ++i) {
    UIView* child = view->GetChildren()[i].get();
    canvas.Save();
    canvas.MoveOrigin(child->GetX(), child->GetY());
    PaintView(child, area, everything);
    canvas.Restore();
  }
  view->OnPostPaint(canvas);
  canvas.Restore();
}
