/*
 * Builds the About box from an in-memory template and closes it when OK is clicked.
 */
#include "about_dialog.h"

#include "dialog_resources.h"

namespace agentconfig {

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_BN_CLICKED(IDOK, &CAboutDlg::OnOkButton)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(0, parent) { InitModalIndirect(&AboutDialogTemplate(), parent); }

}  // namespace agentconfig
