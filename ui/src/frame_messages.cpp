// The frame's window messages other than the mouse: creation, geometry, repaint requests,
// keyboard and input method, focus of the window, timers and closing.
#include <ui/canvas.h>
#include <ui/frame.h>
#include <ui/frame_shadow.h>

#include "modal_input.h"

#include <memory>

BEGIN_MESSAGE_MAP(UIFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_NCCALCSIZE()
ON_WM_SIZE()
ON_WM_WINDOWPOSCHANGING()
ON_WM_WINDOWPOSCHANGED()
ON_WM_GETMINMAXINFO()
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
ON_WM_PAINT()
ON_WM_NCHITTEST()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CLOSE()
ON_MESSAGE(WM_MOUSELEAVE, &UIFrame::OnMouseLeaveMessage)
ON_MESSAGE(WM_TIMER, &UIFrame::OnTimerMessage)
ON_MESSAGE(WM_IME_CHAR, &UIFrame::OnImeCharMessage)
ON_MESSAGE(WM_IME_COMPOSITION, &UIFrame::OnImeCompositionMessage)
ON_MESSAGE(WM_UI_REDRAW, &UIFrame::OnRedrawMessage)
ON_MESSAGE(WM_UI_CREATED, &UIFrame::OnCreatedMessage)
ON_MESSAGE(WM_UI_CALL, &UIFrame::OnCallMessage)
END_MESSAGE_MAP()

LRESULT UIFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IME_ENDCOMPOSITION) OnImeResult();
  if ((message == WM_SHOWWINDOW && !wParam) || message == WM_DESTROY) ModalInput::ModalWindowLeaving(m_hWnd);
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

int UIFrame::OnCreate(LPCREATESTRUCT) {
  LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  if (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_THICKFRAME) ex |= WS_EX_LAYERED;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
  StartWaitingTimers();
  InvalidateAll();
  ::PostMessageW(m_hWnd, WM_UI_CREATED, 0, 0);
  return 0;
}

// The client area is the whole window.
void UIFrame::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  if (!calcValidRects) {
    Default();
    return;
  }
  params->rgrc[1] = params->rgrc[2] = params->rgrc[0];
}

// The framework's own handler only runs the default, which does nothing for this message; it is
// left out so the handler can also run on behalf of WM_WINDOWPOSCHANGED.
void UIFrame::OnSize(UINT kind, int width, int height) {
  SetRect(0, 0, width, height);
  // A minimised window has no area to paint; the canvas comes back with the next real size.
  if (width <= 0 || height <= 0) {
    m_canvas.reset();
    return;
  }
  // A window never shown gets its canvas with its first repaint: a tray program's main frame may
  // never show, and a canvas's megabytes cost as much as the rest of its start.
  if (m_canvas ? m_canvas->GetWidth() != width || m_canvas->GetHeight() != height : ::IsWindowVisible(m_hWnd))
    m_canvas = std::make_unique<UICanvas>(width, height);
  m_paintAll = true;
  Layout();
  if (::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED)
    Redraw();
  else
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_INVALIDATE);
}

void UIFrame::OnWindowPosChanging(WINDOWPOS* pos) {
  Default();
  if (m_zOrderLock) pos->flags |= SWP_NOZORDER;
  if (::IsZoomed(m_hWnd)) {
    RECT area;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    pos->x = 0;
    pos->y = 0;
    pos->cx = area.right - area.left;
    pos->cy = area.bottom - area.top;
  }
}

void UIFrame::OnWindowPosChanged(WINDOWPOS* pos) {
  Default();
  if (!m_hWnd) return;
  // A move alone changes no pixel of the picture.
  const bool sized = !m_canvas || m_canvas->GetWidth() != pos->cx || m_canvas->GetHeight() != pos->cy;
  if ((::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) && !::IsIconic(m_hWnd) && sized) {
    OnSize(SIZE_RESTORED, pos->cx, pos->cy);
    // Painted now unless hidden; else when it shows.
    if (m_paintAll) PostRedraw();
  }
  GlueShadow();
}

void UIFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  Default();
  if (m_resizable) info->ptMinTrackSize = POINT{m_minWidth, m_minHeight};
}

void UIFrame::OnShowWindow(BOOL show, UINT) {
  Default();
  if (m_shadow && m_shadow->m_hWnd) ::ShowWindow(m_shadow->m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (show) {
    // Nothing was presented while hidden; the whole window is painted once it is visible.
    InvalidateAll();
  }
}

void UIFrame::OnPaint() {
  m_paintAll = true;
  Redraw();
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
}

LRESULT UIFrame::OnCreatedMessage(WPARAM, LPARAM) {
  DeliverCreated();
  return 0;
}

void UIFrame::OnKeyDown(UINT key, UINT, UINT) {
  if (UIRefPtr<UIView> focus = m_focusView) focus->OnKeyDown(key);
}

void UIFrame::OnKeyUp(UINT key, UINT, UINT) {
  if (UIRefPtr<UIView> focus = m_focusView) focus->OnKeyUp(key);
}

// Control characters (backspace, tab, enter, escape...) reach the views as keys only.
void UIFrame::OnChar(UINT ch, UINT, UINT) {
  if (UIRefPtr<UIView> focus = m_focusView; focus && ch >= 32) focus->OnChar(std::wstring(1, static_cast<wchar_t>(ch)));
}

LRESULT UIFrame::OnImeCharMessage(WPARAM ch, LPARAM) {
  if (UIRefPtr<UIView> focus = m_focusView) focus->OnImeChar(std::wstring(1, static_cast<wchar_t>(ch)));
  return 0;
}

// Not passed on: the characters come once, from the result read at the end of the composition.
LRESULT UIFrame::OnImeCompositionMessage(WPARAM, LPARAM) {
  if (UIRefPtr<UIView> focus = m_focusView) focus->OnImeComposition();
  return 0;
}

void UIFrame::OnImeResult() {
  HIMC imc = ::ImmGetContext(m_hWnd);
  constexpr DWORD kMaxBytes = 4095;
  wchar_t buffer[kMaxBytes / sizeof(wchar_t) + 1] = {};
  const LONG bytes = ::ImmGetCompositionStringW(imc, GCS_RESULTSTR, buffer, kMaxBytes);
  ::ImmReleaseContext(m_hWnd, imc);
  for (LONG i = 0; i < bytes / static_cast<LONG>(sizeof(wchar_t)); ++i) OnImeCharMessage(buffer[i], 1);
}

void UIFrame::OnSetFocus(CWnd*) {
  if (!(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED)) InvalidateAll();
  if (!m_savedFocusView) return;
  m_focusView = std::move(m_savedFocusView);
  UIRefPtr<UIView>(m_focusView)->OnSetFocus();
}

void UIFrame::OnKillFocus(CWnd*) {
  Default();
  if (!(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED)) InvalidateAll();
  m_savedFocusView = std::move(m_focusView);
  if (UIRefPtr<UIView> saved = m_savedFocusView) saved->OnKillFocus();
  if (::GetCapture() && !m_resizing) {
    ::ReleaseCapture();
    m_capturedView.Reset();
  }
}

LRESULT UIFrame::OnTimerMessage(WPARAM id, LPARAM) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return 0;
  const ViewTimer timer = it->second;  // a copy: OnTimer may change the map
  if (!timer.view->OnTimer(timer.id)) KillTimer(timer.view.get(), timer.id);
  return 0;
}

void UIFrame::OnClose() { Destroy(); }

LRESULT UIFrame::OnCallMessage(WPARAM, LPARAM call) {
  std::unique_ptr<std::function<void()>> run(reinterpret_cast<std::function<void()>*>(call));
  if (run && *run) (*run)();
  return 0;
}

bool PostToFrameThread(HWND frame, std::function<void()> call) {
  auto owned = std::make_unique<std::function<void()>>(std::move(call));
  if (!frame || !::PostMessageW(frame, WM_UI_CALL, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  owned.release();  // the frame's handler deletes it
  return true;
}
