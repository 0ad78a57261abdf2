// A frame's life: creation with its shadow, the modal loop, the two-step tear-down, and the
// services its views reach (focus, timers, background, coordinates).
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/frame.h>
#include <ui/frame_shadow.h>

#include "modal_input.h"

UIFrame::UIFrame() { SetRefCount(1); }

UIFrame::~UIFrame() { delete m_backgroundImage; }

BOOL UIFrame::Create(int x, int y, int width, int height, const wchar_t* title, DWORD style, DWORD exStyle,
                     HWND owner) {
  if (!CFrameWnd::Create(nullptr, title ? title : L"Main", style, CRect(x, y, x + width, y + height),
                         owner ? CWnd::FromHandle(owner) : nullptr, nullptr, exStyle))
    return FALSE;
  m_shadow = new UIFrameShadow();
  const RECT s = ShadowRectAround(x, y, width, height);
  m_shadow->CreateEx(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, nullptr, L"Shadow", WS_POPUP, s.left, s.top,
                     s.right - s.left, s.bottom - s.top, m_hWnd, nullptr);
  if (::IsWindowVisible(m_hWnd)) ::ShowWindow(m_shadow->m_hWnd, SW_SHOWNOACTIVATE);
  return TRUE;
}

void UIFrame::RunModalLoop() { PumpWhileShown(nullptr); }

void UIFrame::RunModal() {
  const ModalInput below(m_hWnd);
  PumpWhileShown(&below);
}

void UIFrame::PumpWhileShown(const ModalInput* below) {
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  // The window may go while a message is dispatched; its handle is all the loop may look at.
  const HWND hwnd = m_hWnd;
  MSG msg;
  while (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) {
    // A window goes with the one it belongs to, which cannot end while this loop runs above its own.
    if (below && !below->OwnerStays()) {
      ::ShowWindow(hwnd, SW_HIDE);
      return;
    }
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      // The quit belongs to the outer loop as well.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void UIFrame::SetLayered(bool on) {
  const LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  if (on) {
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    InvalidateAll();
  } else {
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
}

void UIFrame::SendToBottom() {
  const bool lock = m_zOrderLock;
  m_zOrderLock = false;
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  m_zOrderLock = lock;
}

// Runs twice on close: first while the window exists (it only destroys the window), then from
// PostNcDestroy, when the tree comes apart.
void UIFrame::Destroy() {
  delete m_backgroundImage;
  m_backgroundImage = nullptr;
  if (m_shadow) {
    m_shadow->Destroy();
    m_shadow.Reset();
  }
  if (m_hWnd) {
    CFrameWnd::DestroyWindow();
    return;
  }
  UIView::Destroy();
  m_timers.clear();
  m_hoverView.Reset();
  m_capturedView.Reset();
  m_focusView.Reset();
  m_savedFocusView.Reset();
  m_canvas.reset();
}

void UIFrame::PostNcDestroy() {
  Destroy();
  Release();
}

void UIFrame::GlueShadow() {
  if (!m_shadow || !m_shadow->m_hWnd) return;
  RECT frame{}, shadow{};
  ::GetWindowRect(m_hWnd, &frame);
  ::GetWindowRect(m_shadow->m_hWnd, &shadow);
  const RECT want = ShadowRectAround(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
  if (::EqualRect(&want, &shadow)) return;
  ::SetWindowPos(m_shadow->m_hWnd, HWND_TOP, want.left, want.top, want.right - want.left, want.bottom - want.top,
                 SWP_NOCOPYBITS | SWP_NOACTIVATE);
}

void UIFrame::SetFocusView(UIView* view) {
  if (m_focusView == view) return;
  UIRefPtr<UIView> previous = std::move(m_focusView);
  m_focusView = view;
  if (previous) {
    previous->OnKillFocus();
    previous->Invalidate();
  }
  if (UIRefPtr<UIView> next = m_focusView) {
    next->OnSetFocus();
    next->Invalidate();
  }
}

UINT_PTR UIFrame::WindowTimerOf(UIView* view, UINT_PTR id) const {
  for (const auto& [windowId, timer] : m_timers)
    if (timer.view == view && timer.id == id) return windowId;
  return 0;
}

bool UIFrame::HasTimer(UIView* view, UINT_PTR id) const { return WindowTimerOf(view, id) != 0; }

// Restarting a view's timer keeps its window timer; a new one takes the next unused window id.
// Views are made before their window (a caret switched on in a dialog's constructor): their
// timers wait for it and start when it is created.
bool UIFrame::SetTimer(UIView* view, UINT_PTR id, UINT milliseconds) {
  UINT_PTR windowId = WindowTimerOf(view, id);
  if (!windowId) {
    while (m_nextTimerId == 0 || m_timers.count(m_nextTimerId)) ++m_nextTimerId;
    windowId = m_nextTimerId++;
  }
  if (m_hWnd && !::SetTimer(m_hWnd, windowId, milliseconds, nullptr)) return false;
  m_timers[windowId] = ViewTimer{view, id, milliseconds};
  return true;
}

void UIFrame::StartWaitingTimers() {
  for (const auto& [windowId, timer] : m_timers) ::SetTimer(m_hWnd, windowId, timer.milliseconds, nullptr);
}

void UIFrame::KillWindowTimer(UINT_PTR windowId) {
  if (::IsWindow(m_hWnd)) ::KillTimer(m_hWnd, windowId);
  m_timers.erase(windowId);
}

bool UIFrame::KillViewTimers(UIView* view) {
  bool any = false;
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->second.view != view) {
      ++it;
      continue;
    }
    if (::IsWindow(m_hWnd)) ::KillTimer(m_hWnd, it->first);
    it = m_timers.erase(it);
    any = true;
  }
  return any;
}

bool UIFrame::KillTimer(UIView* view, UINT_PTR id) {
  if (UINT_PTR windowId = WindowTimerOf(view, id)) KillWindowTimer(windowId);
  return true;
}

bool UIFrame::KillTimer(UINT_PTR id) { return KillTimer(this, id); }

void UIFrame::SetTitleBarHeight(int height) {
  if (height == m_titleBarHeight) return;
  m_titleBarHeight = height;
  Layout();
  Invalidate();
}

void UIFrame::SetBottomBarHeight(int height) {
  if (height == m_bottomBarHeight) return;
  m_bottomBarHeight = height;
  Layout();
  Invalidate();
}

void UIFrame::SetBackgroundImage(Gdiplus::Image* image) {
  if (image == m_backgroundImage) return;
  delete m_backgroundImage;
  m_backgroundImage = image;
}

void UIFrame::ClientToView(POINT* point, UIView* view) {
  ::ClientToScreen(m_hWnd, point);
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const UIRect r = view->GetRectInRoot();
  point->x -= window.left + r.x;
  point->y -= window.top + r.y;
}
