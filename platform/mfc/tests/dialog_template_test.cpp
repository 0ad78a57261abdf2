/*
 * Runs a modal dialog built from an in-memory template and checks which handlers ran, the result
 * and the window's size. The dialog drives itself: its initialisation sends notifications
 * synchronously, so the trace is complete and the end already requested when OnInitDialog returns.
 * The trace belongs to the dialog object, which outlives its window, so the test can read it after
 * DoModal.
 */
#include <mfc/afxwin.h>
#include <win/controls.h>
#include <win/display.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One static object serves both the dialog and the size check, so the address given to
// InitModalIndirect stays valid while the dialog runs.
const DialogTemplate& Template() {
  static const DialogTemplate t{L"Template dialog",
                                L"MS Shell Dlg",
                                9,
                                100,
                                60,
                                WS_POPUP | WS_CAPTION,
                                0,
                                {
                                    {WC_COMBOBOXW, L"", 10, 5, 5, 60, 30, WS_VISIBLE | CBS_DROPDOWNLIST},
                                    {WC_BUTTONW, L"Go", 11, 5, 40, 30, 12, WS_VISIBLE},
                                }};
  return t;
}

class TemplateDialog : public CDialog {
 public:
  TemplateDialog() { InitModalIndirect(&Template()); }
  std::vector<std::string> trace;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    GetDlgItem(10)->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
    // A selection change and a click, as the controls report them; then the end.
    ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(10, CBN_EDITCHANGE), 0);
    ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(10, CBN_SELCHANGE), 0);
    // BM_CLICK makes the button notify its parent, so OnGo calls EndDialog before this call
    // returns.
    GetDlgItem(11)->SendMessage(BM_CLICK);
    return TRUE;
  }

 protected:
  afx_msg void OnSelChange() { trace.push_back("selchange"); }
  afx_msg void OnGo() {
    trace.push_back("go");
    EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TemplateDialog, CDialog)
ON_CBN_SELCHANGE(10, &TemplateDialog::OnSelChange)
ON_BN_CLICKED(11, &TemplateDialog::OnGo)
END_MESSAGE_MAP()

TEST(DialogTemplate, ControlsComeFromTheTemplateAndNotificationsFindTheirHandlers) {
  win::UseDisplay(win::DisplayKind::Headless);
  TemplateDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.trace, (std::vector<std::string>{"selchange", "go"})) << "other notification codes find no handler";
  // The 100 by 60 extent is in dialog units, which scale with the font, so the expected pixels are
  // computed from the template.
  const RECT size = DialogRectToPixels(Template(), RECT{0, 0, 100, 60});
  EXPECT_EQ(dialog.m_size.cx, size.right);
  EXPECT_EQ(dialog.m_size.cy, size.bottom);
}

}  // namespace
