/*
 * Runs a popup as a modal dialog that holds on to the keyboard focus. The two Run methods work out
 * a position and RunAt creates the window, runs the loop and destroys the window afterwards; Close
 * only stores the result and hides. m_closing ties these together: while it is set, a lost focus
 * is not taken back.
 */
#include "cast/cast_dialog.h"

#include <ui/canvas.h>
#include <ui/flat_button.h>
#include <ui/fonts.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/system.h>

#include <algorithm>

namespace {

constexpr unsigned kTitleBar = 0xff353840, kBody = 0xffebf2f9, kTitleText = 0xff74bbfe;

}  // namespace

// The size is set before a window exists because both Run methods compute the position from it.
CastDialog::CastDialog(const std::wstring& title, int width, int height) : m_title(title) {
  SetRect(0, 0, width, height);
  m_closeButton = Add<UIButton3>(
      1122, 0, 0, LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr));
  m_closeButton->SetAnchors(-1, 2, 5, -1, 16, 16);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &CastDialog::OnCloseButton));
}

void CastDialog::RunCenteredOn(const UIRect& screen, const std::wstring& windowText) {
  RunAt(screen.x + (screen.width - GetWidth()) / 2, screen.y + (screen.height - GetHeight()) / 2, windowText);
}

// Keeps the dialog inside the primary monitor's work area: in one 1920 wide, a 400-wide dialog
// opened from x 1600 lands at 1520. The outer max wins when the dialog is larger than the area, so
// its title bar stays on screen.
void CastDialog::RunCascadedFrom(const UIRect& opener, const std::wstring& windowText) {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int x = std::max<int>(area.left, std::min<int>(opener.x + kCascadeStep, area.right - GetWidth()));
  const int y = std::max<int>(area.top, std::min<int>(opener.y + kCascadeStep, area.bottom - GetHeight()));
  RunAt(x, y, windowText);
}

void CastDialog::RunAt(int x, int y, const std::wstring& windowText) {
  if (Create(x, y, GetWidth(), GetHeight(), windowText.c_str(), WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST))
    RunModalLoop();
  // Set before DestroyWindow, whose WM_KILLFOCUS would otherwise pull the focus back to a dying
  // window. Also reached when Create fails.
  m_closing = true;
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

UIRefPtr<UIFlatButtonForCharge> CastDialog::AddButton(int id, const std::wstring& text, int x, int y) {
  auto button = Add<UIFlatButtonForCharge>(id, text, x, y, 80, 20);
  button->SetAnchors(x, y, -1, -1, 80, 20);
  button->SetNormalTextColor(0xff3986e6);
  return button;
}

// The flag lets the message box take the focus from the dialog. It is cleared afterwards, so a box
// shown after Close would undo the flag Close has set.
int CastDialog::ShowBox(const std::wstring& text, const wchar_t* icon, int style) {
  m_closing = true;
  const int result = ShowMessageBox(m_hWnd, L"提示", text, icon ? LoadSkinImage(icon) : nullptr, style);
  m_closing = false;
  return result;
}

void CastDialog::Close(int result) {
  // Stored before the window is hidden, so that the result is there once the loop returns.
  m_result = result;
  m_closing = true;
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CastDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KILLFOCUS && !m_closing && !LetsFocusGo() && ::IsWindowVisible(m_hWnd)) {
    ::SetFocus(m_hWnd);
    ::SetForegroundWindow(m_hWnd);
  }
  // Through short, so that a point left of or above the client area stays negative: -5 would
  // otherwise read as 65531.
  if (message == WM_LBUTTONDOWN) OnWindowClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  if (message == WM_CLOSE) {
    // 1122 is also the close button's id.
    Close(1122);
    return 0;
  }
  if (message == WM_DESTROY) OnWindowDestroying();
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  // Called after the base has handled WM_CREATE, and not if it refused creation with a nonzero
  // result; OnWindowDestroying in turn runs before the base handles WM_DESTROY.
  if (message == WM_CREATE && result == 0) OnWindowCreated();
  return result;
}

// Right and bottom edges lie outside: a view at x 10 and 80 wide holds 10 to 89.
bool CastDialog::Inside(const UIView& view, int x, int y) {
  const UIRect r = view.GetRectInWindow();
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

void CastDialog::Destroy() {
  m_closeButton = nullptr;
  UIFrame::Destroy();
}

// The two fills cover the whole window, so anything drawn before this call is lost.
void CastDialog::OnPaint(UICanvas& canvas) {
  canvas.FillRect(kTitleBar, 0, 0, GetWidth(), kTitleBarHeight);
  canvas.FillRect(kBody, 0, kTitleBarHeight, GetWidth(), GetHeight() - kTitleBarHeight);
  canvas.SetAntiAlias(true);
  Gdiplus::Font* font = CreateUIFont(12, false);
  canvas.DrawText(m_title, kTitleText, 10, m_titleLeft, 1, GetWidth() - 37, 20, font);
  delete font;
}
