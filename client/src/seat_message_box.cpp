/*
 * ShowMessageBox lets one modal box exist at a time and returns the result left in it when Create
 * ends. A box created with countdown starts a timer on WM_CREATE, and each tick rewrites the
 * message until the count runs out and the box hides itself.
 */
#include "seat_message_box.h"

#include <gdiplus/image.h>
#include <win/message_loop.h>
#include <win/user.h>

namespace seat {
namespace {

bool g_boxOpen = false;

}  // namespace

void CMessageBoxDlg::Create(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* picture,
                            bool countdown) {
  // The timer starts with the window: the toolkit box runs its modal loop inside Create.
  m_startCountdown = countdown && m_countdown > 0;
  ::CMessageBoxDlg::Create(owner, title, message, picture);
}

LRESULT CMessageBoxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // No focus grab: the box keeps its place on top, the customer may click elsewhere.
  if (message == WM_KILLFOCUS) return UIFrame::WindowProc(message, wParam, lParam);
  if (message == WM_TIMER && wParam == kCountdownTimer) {
    OnCountdownTick();
    return 0;
  }
  const LRESULT result = ::CMessageBoxDlg::WindowProc(message, wParam, lParam);
  if (message == WM_CREATE && result == 0 && m_startCountdown) ::SetTimer(m_hWnd, kCountdownTimer, 1000, nullptr);
  return result;
}

void CMessageBoxDlg::OnCountdownTick() {
  // The old value is tested: from 15, the first tick shows 15, the fifteenth shows 1, and the
  // sixteenth finds 0 and hides the box.
  const int left = m_countdown--;
  if (left > 0) {
    wchar_t text[64];
    swprintf(text, 64, L"请 %d 秒钟之后再试", left);
    m_message = text;
    Invalidate();
    return;
  }
  // The decrement has left -1 here.
  m_countdown = 0;
  ::KillTimer(m_hWnd, kCountdownTimer);
  ::ShowWindow(m_hWnd, SW_HIDE);
  m_result = -1;
}

int ShowMessageBox(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* picture) {
  if (g_boxOpen) {
    delete picture;
    return -1;
  }
  // Raised for the whole modal loop, in which a message handler could call this function again.
  g_boxOpen = true;
  UIRefPtr<CMessageBoxDlg> box(new CMessageBoxDlg());
  box->Create(owner, title, message, picture, false);
  const int result = box->m_result;
  box->Destroy();
  box.Reset();
  g_boxOpen = false;
  return result;
}

bool IsMessageBoxOpen() { return g_boxOpen; }

}  // namespace seat
