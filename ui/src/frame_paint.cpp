// Repainting: requests between two repaints are joined into one dirty rectangle and one posted
// WM_UI_REDRAW; a repaint paints the whole tree into the canvas and presents it.
#include <gdiplus/graphics.h>
#include <ui/canvas.h>
#include <ui/frame.h>
#include <ui/frame_shadow.h>

#include <algorithm>

namespace {

bool HasArea(const UIRect& r) { return r.width > 0 && r.height > 0; }

UIRect Union(const UIRect& a, const UIRect& b) {
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

void UIFrame::InvalidateView(UIView* view) {
  if (!m_hWnd) return;
  if (!HasArea(m_dirty)) ::PostMessageW(m_hWnd, WM_UI_REDRAW, 0, 0);
  const UIRect r = view->GetRectInRoot();
  if (m_dirty.width == 0 && m_dirty.height == 0)
    m_dirty = r;
  else if (r.width != 0 || r.height != 0)
    m_dirty = Union(m_dirty, r);
}

void UIFrame::Redraw() {
  // A hidden window is painted when it shows: presenting it would only fill the window layer's
  // and the display's copies of pixels nobody sees.
  if (!m_canvas || !m_hWnd || !::IsWindowVisible(m_hWnd)) return;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const int ww = window.right - window.left, wh = window.bottom - window.top;
  if (m_canvas->GetWidth() != ww || m_canvas->GetHeight() != wh) m_canvas = std::make_unique<UICanvas>(ww, wh);
  if (!HasArea(m_dirty)) m_dirty = {0, 0, ww, wh};
  const bool layered = (::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  m_canvas->Reset();
  if (layered) m_canvas->GetGraphics()->Clear(Gdiplus::Color(0));
  PaintView(this);
  // The canvas pixels are a DIB section selected into the canvas's own DC: both presentation
  // paths read them from there.
  if (layered) {
    PresentLayered(m_hWnd, *m_canvas, GetWidth(), GetHeight());
  } else {
    HDC dc = ::GetDC(m_hWnd);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(child)) continue;
      RECT rc{};
      ::GetWindowRect(child, &rc);
      POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
      ::MapWindowPoints(nullptr, m_hWnd, corners, 2);
      ::ExcludeClipRect(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, m_canvas->GetDC(), 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
  }
  m_dirty = {};
}

// Each view paints between a save and a restore of its own; a child's origin and clip changes
// never reach its siblings. Only visible views are descended into, so the view's own flag
// stands for its ancestors' as well.
void UIFrame::PaintView(UIView* view) {
  if (!view->IsVisible() || view->GetWidth() < 1 || view->GetHeight() < 1) return;
  UICanvas& canvas = *m_canvas;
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
    PaintView(child);
    canvas.Restore();
  }
  view->OnPostPaint(canvas);
  canvas.Restore();
}
