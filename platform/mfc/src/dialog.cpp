/*
 * Runs dialogs built from a template in memory. InitModalIndirect records the template and its
 * pixel size; DoModal creates the window, disables the owner and pumps messages until EndDialog
 * sets m_ended or the window goes. The template is kept by pointer, so it must live until the
 * window and its controls are created.
 */
#include "wnd_internal.h"

#include <mfc/app.h>
#include <mfc/dialog.h>

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CDialog::InitModalIndirect(const DialogTemplate* dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  if (parent) m_pParentWnd = parent;
  if (dialogTemplate) {
    m_title = dialogTemplate->caption;
    const RECT size = DialogRectToPixels(*dialogTemplate, RECT{0, 0, dialogTemplate->cx, dialogTemplate->cy});
    m_size = SIZE{size.right, size.bottom};
  }
  return dialogTemplate != nullptr;
}

BOOL CDialog::CreateDialogWindow(HWND owner) {
  if (m_lpDialogTemplate) {
    RECT around;
    ::GetWindowRect(owner ? owner : ::GetDesktopWindow(), &around);
    // Centres over the owner: left 100, width 800 and a dialog 300 wide give 100 + (800 - 300) / 2
    // = 350.
    const int x = around.left + (around.right - around.left - m_size.cx) / 2;
    const int y = around.top + (around.bottom - around.top - m_size.cy) / 2;
    // Created hidden, whatever the template says, so that DoModal can show it after the controls
    // and OnInitDialog are done.
    const DWORD style = (m_lpDialogTemplate->style & ~WS_VISIBLE) | WS_POPUP;
    // Dialogs have the face colour of buttons behind their controls.
    static const HBRUSH face = ::CreateSolidBrush(RGB(240, 240, 240));
    const LPCWSTR dialogClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW), face);
    return CreateEx(m_lpDialogTemplate->exStyle | WS_EX_DLGMODALFRAME, dialogClass, m_title.c_str(), style, x, y,
                    m_size.cx, m_size.cy, owner, nullptr) &&
           CreateDialogItems(m_hWnd, *m_lpDialogTemplate);
  }
  RECT around;
  ::GetWindowRect(owner ? owner : ::GetDesktopWindow(), &around);
  const int x = around.left + (around.right - around.left - m_size.cx) / 2;
  const int y = around.top + (around.bottom - around.top - m_size.cy) / 2;
  return CreateEx(0, nullptr, m_title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, m_size.cx, m_size.cy, owner,
                  nullptr);
}

INT_PTR CDialog::DoModal() {
  CWnd* main = AfxGetMainWnd();
  // The dialog may itself be the main window, and it cannot own itself.
  const HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : (main && main != this ? main->m_hWnd : nullptr);
  m_ended = false;
  // This answer stands if the window goes or the program quits without EndDialog.
  m_result = IDCANCEL;
  if (!CreateDialogWindow(owner)) return -1;
  // Only an owner disabled here is enabled again, so one that was already disabled stays so.
  const bool disableOwner = owner && ::IsWindowEnabled(owner);
  if (disableOwner) ::EnableWindow(owner, FALSE);
  m_modal = true;
  // Kept apart because OnNcDestroy clears m_hWnd when the window goes.
  const HWND self = m_hWnd;
  // FALSE from OnInitDialog means it has placed the focus itself.
  if (OnInitDialog()) ::SetFocus(self);
  ::ShowWindow(self, SW_SHOW);
  MSG msg;
  while (!m_ended && ::IsWindow(self)) {
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop must see it too
      break;
    }
    if (!AfxPreTranslateChain(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  m_modal = false;
  // The owner is enabled before the dialog is destroyed, since a disabled window cannot take the
  // activation and another one would get it.
  if (disableOwner) ::EnableWindow(owner, TRUE);
  if (owner && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
  if (::IsWindow(self)) ::DestroyWindow(self);
  return m_result;
}

void CDialog::EndDialog(INT_PTR result) {
  m_result = result;
  m_ended = true;
  // Ended from a sent message, the loop sees it only once GetMessage returns.
  if (m_modal)
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
  else
    DestroyWindow();
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() { OnCancel(); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Return and Escape are taken before dispatch, so the child control with the focus does not
  // receive them. Keys for windows outside the dialog pass on.
  if (msg->message != WM_KEYDOWN || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))) return FALSE;
  if (msg->wParam == VK_RETURN) {
    OnOK();
    return TRUE;
  }
  if (msg->wParam == VK_ESCAPE) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}
