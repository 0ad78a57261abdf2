// The About box of the system menu.
#pragma once

#include <mfc/afxwin.h>

namespace agentconfig {

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr);

 protected:
  afx_msg void OnOkButton() { EndDialog(IDOK); }
  DECLARE_MESSAGE_MAP()
};

}  // namespace agentconfig
