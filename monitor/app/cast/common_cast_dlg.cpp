/*
 * Fills the editor from a copy of a common broadcast and, on OK, closes with a code that tells the
 * caller whether m_record holds new text.
 */
#include "cast/common_cast_dlg.h"

CNomalCastDlg::CNomalCastDlg(const std::wstring& title, const tagNomalCastInfo& record)
    : CastEditorDialog(title, L"少于15个汉字!", 15, kSaved, 0xff333333), m_record(record) {
  if (EqualsIgnoringCase(title, L"修改常用广播")) {
    ShowTexts(m_record.title, m_record.content);
    return;
  }
  m_nameEdit->SetTextColor(0xff969494);
  ShowHints();
  m_contentBox->SetTextColor(0xffc9ced9);
}

void CNomalCastDlg::OnOK() {
  std::wstring title, content;
  if (!ReadInput(title, content)) return;
  // Case is ignored, so changing only upper to lower case counts as unmodified.
  if (EqualsIgnoringCase(title, m_record.title) && EqualsIgnoringCase(content, m_record.content)) {
    ShowBox(L"广播内容未被修改，是否确定退出！", nullptr);
    Close(kUnchanged);
    return;
  }
  m_record.title = title;
  m_record.content = content;
  m_record.issystem = 0;
  Close(kSaved);
}
