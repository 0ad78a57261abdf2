/*
 * Lays out a form with a name edit, a content box and two buttons, and moves text in and out of
 * it. ShowTexts or ShowHints fills the controls; a hint is ordinary text there, so OnWindowClick
 * finds it by comparison before wiping it, and ReadInput counts a hint still standing as an empty
 * field. The button delegates reach the derived dialog through private forwarders to OnOK and
 * OnCancel.
 */
#include "cast/cast_editor_dlg.h"

#include "replies/cast_records.h"

#include <ui/flat_button.h>
#include <ui/label.h>

const wchar_t kContentHint[] = L"少于300个汉字!";

CastEditorDialog::CastEditorDialog(const std::wstring& title, const std::wstring& nameHint, int nameLimit, int okId,
                                   unsigned nameColor)
    : CastDialog(title, kWidth, kHeight), m_nameHint(nameHint), m_nameColor(nameColor) {
  Add<UILable>(1125, L"广播主题：", 20, 40, 76, 24)->SetFontSize(12);
  m_nameEdit = Add<UIEditEx>(1128, 80, 40, 300, 24);
  m_nameEdit->SetAnchors(80, 40, -1, -1, 300, 24);
  m_nameEdit->SetBorder(true);
  m_nameEdit->SetBorderColor(0xffbbb8bc);
  m_nameEdit->SetLimit(nameLimit);
  Add<UILable>(1127, L"广播内容：", 20, 75, 76, 24)->SetFontSize(12);
  // One line break is there from the start: 301 items leave room for 300 typed characters.
  m_contentBox = Add<UIRichEditEx>(1128, 80, 80, 300, 220);
  m_contentBox->SetEditable(true);
  m_contentBox->SetBorder(true);
  m_contentBox->SetBorderColor(0xffbbb8bc);
  m_contentBox->SetFontSize(14);
  m_contentBox->SetCapacity(301);
  m_contentBox->AppendLineBreak();
  AddButton(okId, L"确定", kWidth / 2 - 40, kHeight - 30)
      ->SetClickDelegate(UIDelegate<>(this, &CastEditorDialog::OnOKButton));
  AddButton(1124, L"取消", kWidth / 2 + 50, kHeight - 30)
      ->SetClickDelegate(UIDelegate<>(this, &CastEditorDialog::OnCancelButton));
}

void CastEditorDialog::ShowTexts(const std::wstring& name, const std::wstring& content) {
  m_nameEdit->SetText(name);
  m_contentBox->InsertText(content);
}

void CastEditorDialog::ShowHints() {
  m_nameEdit->SetText(m_nameHint);
  m_contentBox->InsertText(kContentHint);
}

void CastEditorDialog::OnWindowClick(int x, int y) {
  if (m_nameEdit && Inside(*m_nameEdit, x, y)) {
    if (EqualsIgnoringCase(m_nameEdit->GetText(), m_nameHint)) m_nameEdit->SetText(L"");
    m_nameEdit->SetTextColor(m_nameColor);
    m_nameEdit->Invalidate();
  }
  // The constructor's line break shares the box with the hint, so only the trimmed text can equal
  // it.
  if (m_contentBox && Inside(*m_contentBox, x, y) && TrimSpace(m_contentBox->GetText()) == kContentHint) {
    m_contentBox->Clear();
    m_contentBox->SetFontSize(14);
    m_contentBox->SetTextColor(0xff0f0f0f);
    m_contentBox->SetFocus();
  }
}

// Both outputs are overwritten even when the result is false. The name is tested first and returns
// at once, so one call shows at most one box.
bool CastEditorDialog::ReadInput(std::wstring& name, std::wstring& content) {
  name = TrimSpace(m_nameEdit->GetText());
  content = TrimSpace(m_contentBox->GetText());
  if (name.empty() || EqualsIgnoringCase(name, m_nameHint)) {
    ShowBox(L"广播主题不能为空！", kRefusedIcon);
    return false;
  }
  if (content.empty() || EqualsIgnoringCase(content, kContentHint)) {
    ShowBox(L"广播内容不能为空！", kRefusedIcon);
    return false;
  }
  return true;
}

// The references go before the base destroys the window; OnWindowClick tests them for null.
void CastEditorDialog::Destroy() {
  m_nameEdit = nullptr;
  m_contentBox = nullptr;
  CastDialog::Destroy();
}
