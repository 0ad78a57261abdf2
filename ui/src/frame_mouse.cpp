// The mouse: hit codes of the window, routing to views with capture and hover, and the border
// drag that resizes the window down to its minimum size.
#include <ui/frame.h>

#include <algorithm>

#include <ui/frame_shadow.h>

namespace {

// Corners answer within 12 pixels of both edges, sides within 6 pixels of one.
constexpr int kCorner = 12, kSide = 6;

LPCWSTR ResizeCursor(LRESULT code) {
  switch (code) {
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    default:
      return IDC_SIZENS;
  }
}

bool DragsLeft(LRESULT code) { return code == HTLEFT || code == HTTOPLEFT || code == HTBOTTOMLEFT; }
bool DragsRight(LRESULT code) { return code == HTRIGHT || code == HTTOPRIGHT || code == HTBOTTOMRIGHT; }
bool DragsTop(LRESULT code) { return code == HTTOP || code == HTTOPLEFT || code == HTTOPRIGHT; }
bool DragsBottom(LRESULT code) { return code == HTBOTTOM || code == HTBOTTOMLEFT || code == HTBOTTOMRIGHT; }

// One axis of the drag: the near edge moves with the pointer and stops where the size reaches the
// minimum, the far edge staying put; the far edge grows or shrinks the size down to the minimum.
void DragAxis(bool nearEdge, bool farEdge, int start, int size, int delta, int minimum, int& pos, int& out) {
  pos = start;
  out = size;
  if (nearEdge) {
    pos = start + delta;
    out = size - delta;
    if (out < minimum) {
      out = minimum;
      pos = start + size - minimum;
    }
  } else if (farEdge) {
    out = std::max(size + delta, minimum);
  }
}

}  // namespace

LRESULT UIFrame::BorderHitTest(int x, int y) {
  if (!m_resizable) return HTCLIENT;
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  const int W = rc.right - rc.left, H = rc.bottom - rc.top;
  if (x < kCorner && y < kCorner) return HTTOPLEFT;
  if (x < kCorner && y > H - kCorner) return HTBOTTOMLEFT;
  if (x > W - kCorner && y < kCorner) return HTTOPRIGHT;
  if (x > W - kCorner && y > H - kCorner) return HTBOTTOMRIGHT;
  if (x < kSide) return HTLEFT;
  if (x > W - kSide) return HTRIGHT;
  if (y < kSide) return HTTOP;
  if (y > H - kSide) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT UIFrame::OnNcHitTest(CPoint screen) { return NcHitTest(screen.x, screen.y); }

LRESULT UIFrame::NcHitTest(int screenX, int screenY) {
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  const int x = screenX - rc.left, y = screenY - rc.top;
  const LRESULT code = BorderHitTest(x, y);
  if (m_resizable && code != HTCLIENT) {
    // The frame resizes itself: the border is client area with a resize cursor.
    ::SetCursor(::LoadCursorW(nullptr, ResizeCursor(code)));
    return HTCLIENT;
  }
  UIRefPtr<UIView> view = HitTest(x, y);
  if (!view) {
    LeaveHover();
    return HTCAPTION;
  }
  const UIRect r = view->GetRectInRoot();
  if (view->IsCaptionAt(x - r.x, y - r.y)) {
    LeaveHover();
    return HTCAPTION;
  }
  return HTCLIENT;
}

BOOL UIFrame::OnSetCursor(CWnd*, UINT hitCode, UINT) {
  if (hitCode == HTCAPTION) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
  }
  if (hitCode != HTCLIENT) return TRUE;
  POINT cursor;
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  // Over a border the resize cursor stays; a view's cursor would hide it at once.
  if (const LRESULT border = BorderHitTest(cursor.x, cursor.y); border != HTCLIENT) {
    ::SetCursor(::LoadCursorW(nullptr, ResizeCursor(border)));
    return TRUE;
  }
  if (UIRefPtr<UIView> view = HitTest(cursor.x, cursor.y)) {
    const POINT p = InView(cursor, view.get());
    view->OnSetCursor(p.x, p.y);
  }
  return TRUE;
}

UIRefPtr<UIView> UIFrame::HitAndClimb(POINT client) {
  UIRefPtr<UIView> view = HitTest(client.x, client.y);
  while (view && !view->IsEnabledAndVisible()) view = view->GetParent();
  return view;
}

POINT UIFrame::InView(POINT client, UIView* view) {
  ClientToView(&client, view);
  return client;
}

void UIFrame::LeaveHover() {
  if (UIRefPtr<UIView> hover = std::move(m_hoverView)) hover->OnMouseLeave();
}

void UIFrame::OnLButtonDown(UINT, CPoint point) {
  ::SetFocus(m_hWnd);
  ::SetCapture(m_hWnd);
  ::GetCursorPos(&m_pressPoint);
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  m_pressRect = {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
  if (const LRESULT code = BorderHitTest(point.x, point.y); m_resizable && code != HTCLIENT) {
    m_borderCode = code;
    m_resizing = true;
    return;
  }
  PressView(point, true, &UIView::OnLButtonDown);
}

void UIFrame::OnLButtonUp(UINT, CPoint point) {
  ::ReleaseCapture();
  m_resizing = false;
  ReleaseView(point, &UIView::OnLButtonUp);
}

void UIFrame::OnLButtonDblClk(UINT, CPoint point) {
  ::SetFocus(m_hWnd);
  PressView(point, false, &UIView::OnLButtonDblClk);
}

void UIFrame::OnRButtonDown(UINT, CPoint point) {
  ::SetFocus(m_hWnd);
  PressView(point, true, &UIView::OnRButtonDown);
}

void UIFrame::OnRButtonUp(UINT, CPoint point) { ReleaseView(point, &UIView::OnRButtonUp); }

void UIFrame::PressView(POINT point, bool capture, void (UIView::*handler)(int, int)) {
  UIRefPtr<UIView> view = HitAndClimb(point);
  if (!view) return;
  if (capture) m_capturedView = view;
  SetFocusView(view.get());
  const POINT p = InView(point, view.get());
  (view.get()->*handler)(p.x, p.y);
}

// The release goes to the view that took the press, wherever the pointer is now.
void UIFrame::ReleaseView(POINT point, void (UIView::*handler)(int, int)) {
  UIRefPtr<UIView> view = m_capturedView ? std::move(m_capturedView) : m_focusView;
  if (!view) return;
  const bool hovered = m_hoverView == view;
  const POINT p = InView(point, view.get());
  (view.get()->*handler)(p.x, p.y);
  // The handler may open a window that takes the pointer: the view's leave then came while the
  // handler ran, before the view put on its look for the release. It is told again.
  if (hovered && m_hWnd && m_hoverView != view) view->OnMouseLeave();
}

void UIFrame::OnMouseMove(UINT, CPoint point) {
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
  Default();
  if (m_resizing) {
    DragBorder();
    return;
  }
  if (UIRefPtr<UIView> captured = m_capturedView) {
    const POINT p = InView(point, captured.get());
    captured->OnMouseMove(p.x, p.y);
    return;
  }
  UIRefPtr<UIView> view = HitAndClimb(point);
  if (!view) return;
  if (m_hoverView != view) {
    LeaveHover();
    m_hoverView = view;
    view->OnMouseEnter();
  }
  if (view->IsEnabledWithParents()) {
    const POINT p = InView(point, view.get());
    view->OnMouseMove(p.x, p.y);
  }
}

LRESULT UIFrame::OnMouseLeaveMessage(WPARAM, LPARAM) {
  Default();
  LeaveHover();
  return 0;
}

BOOL UIFrame::OnMouseWheel(UINT, short delta, CPoint screen) {
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  const POINT client{screen.x - rc.left, screen.y - rc.top};
  if (UIRefPtr<UIView> view = HitTest(client.x, client.y)) {
    const POINT p = InView(client, view.get());
    view->OnMouseWheel(p.x, p.y, static_cast<float>(delta) / -120.0f);
  }
  return TRUE;
}

void UIFrame::DragBorder() {
  POINT cursor;
  ::GetCursorPos(&cursor);
  const int dx = cursor.x - m_pressPoint.x, dy = cursor.y - m_pressPoint.y;
  int x, y, w, h;
  DragAxis(DragsLeft(m_borderCode), DragsRight(m_borderCode), m_pressRect.x, m_pressRect.width, dx, m_minWidth, x, w);
  DragAxis(DragsTop(m_borderCode), DragsBottom(m_borderCode), m_pressRect.y, m_pressRect.height, dy, m_minHeight, y, h);
  if (!m_shadow || !m_shadow->m_hWnd) {
    ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
    return;
  }
  // Both windows move in one batch, the frame directly below its shadow.
  const RECT s = ShadowRectAround(x, y, w, h);
  HDWP batch = ::BeginDeferWindowPos(2);
  batch = ::DeferWindowPos(batch, m_shadow->m_hWnd, HWND_TOP, s.left, s.top, s.right - s.left, s.bottom - s.top,
                           SWP_NOACTIVATE);
  batch = ::DeferWindowPos(batch, m_hWnd, m_shadow->m_hWnd, x, y, w, h, SWP_NOACTIVATE);
  ::EndDeferWindowPos(batch);
}
