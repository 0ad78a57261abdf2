// CDialog: a window run modally by DoModal until EndDialog, with OnInitDialog, OnOK and OnCancel.
// A dialog made from a template (InitModalIndirect) takes its frame, size and controls from it;
// otherwise the window is an empty popup whose size and title the dialog gives
// (CreateDialogWindow), and the dialog builds its content in OnInitDialog.
#pragma once

#include <mfc/wnd.h>
#include <win/dialog_template.h>

constexpr INT_PTR IDOK = 1;
constexpr INT_PTR IDCANCEL = 2;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

  // Disables the owner, shows the dialog, runs its loop until EndDialog and gives its result;
  // -1 when the window cannot be made.
  virtual INT_PTR DoModal();
  void EndDialog(INT_PTR result);

  virtual BOOL OnInitDialog();  // TRUE: the dialog takes the focus
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL InitModalIndirect(const DialogTemplate* dialogTemplate, CWnd* parent = nullptr);

  UINT m_nIDHelp;
  CWnd* m_pParentWnd;
  std::wstring m_title;
  SIZE m_size{400, 300};

 protected:
  // Makes the (hidden) dialog window; the default is a popup of m_size centred on the owner.
  virtual BOOL CreateDialogWindow(HWND owner);
  afx_msg void OnClose();

  const DialogTemplate* m_lpDialogTemplate = nullptr;
  bool m_modal = false;
  bool m_ended = false;
  INT_PTR m_result = IDCANCEL;

  DECLARE_MESSAGE_MAP()
};
