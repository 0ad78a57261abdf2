/*
 * Builds the editor for one common broadcast and checks its input before it closes. The window
 * title picks between filling in the given record and showing grey hints, which a click clears and
 * OnOK treats as no input. The caller learns the outcome from the close code and, after kSaved,
 * reads the new text from m_record. Two helpers for the content box work on any box passed to
 * them.
 */
#include "common_cast_dlg.h"

#include <ui/label.h>
#include <ui/flat_button.h>

const wchar_t kContentHint[] = L"少于300个汉字!";

namespace {

constexpr wchar_t kTitleHint[] = L"少于15个汉字!";
constexpr wchar_t kNoTitle[] = L"广播主题不能为空！", kNoContent[] = L"广播内容不能为空！";
constexpr wchar_t kUnchangedText[] = L"广播内容未被修改，是否确定退出！";
constexpr wchar_t kRefusedIcon[] = L"stauts/connect-unok.png";

}  // namespace

void SetUpContentBox(UIRichEditEx& box) {
  box.SetEditable(true);
  box.SetBorder(true);
  box.SetBorderColor(0xffbbb8bc);
  box.SetFontSize(14);
  box.SetCapacity(301);
  box.AppendLineBreak();
}

void ClearContentHintOnClick(UIRichEditEx& box, const std::wstring& hint) {
  // The box also holds the line break from SetUpContentBox, hence the trim before the comparison.
  // Text that differs from the hint is left alone, so a later click does not wipe what was typed.
  if (TrimSpace(box.GetText()) != hint) return;
  box.Clear();
  box.SetFontSize(14);
  box.SetTextColor(0xff0f0f0f);
  box.SetFocus();
}

CNomalCastDlg::CNomalCastDlg(const std::wstring& title, const tagNomalCastInfo& record)
    : CastDialog(title, kWidth, kHeight), m_record(record) {
  Add<UILable>(1125, L"广播主题：", 20, 40, 76, 24)->SetFontSize(12);
  m_titleEdit = Add<UIEditEx>(1128, 80, 40, 300, 24);
  m_titleEdit->SetAnchors(80, 40, -1, -1, 300, 24);
  m_titleEdit->SetBorder(true);
  m_titleEdit->SetBorderColor(0xffbbb8bc);
  m_titleEdit->SetLimit(15);
  Add<UILable>(1127, L"广播内容：", 20, 75, 76, 24)->SetFontSize(12);
  m_contentBox = Add<UIRichEditEx>(1128, 80, 80, 300, 220);
  SetUpContentBox(*m_contentBox);
  AddButton(1123, L"确定", kWidth / 2 - 40, kHeight - 30)->SetClickDelegate(UIDelegate<>(this, &CNomalCastDlg::OnOK));
  AddButton(1124, L"取消", kWidth / 2 + 50, kHeight - 30)
      ->SetClickDelegate(UIDelegate<>(this, &CNomalCastDlg::OnCancel));
  // Only this exact title, apart from case, loads the record. Under any other title the fields
  // start with the hints and the record's texts are not shown.
  if (EqualsIgnoringCase(title, L"修改常用广播")) {
    m_titleEdit->SetText(m_record.title);
    m_contentBox->InsertText(m_record.content);
  } else {
    m_titleEdit->SetTextColor(0xff969494);
    m_titleEdit->SetText(kTitleHint);
    m_contentBox->InsertText(kContentHint);
    m_contentBox->SetTextColor(0xffc9ced9);
  }
}

void CNomalCastDlg::OnWindowClick(int x, int y) {
  if (m_titleEdit && Inside(*m_titleEdit, x, y)) {
    if (EqualsIgnoringCase(m_titleEdit->GetText(), kTitleHint)) m_titleEdit->SetText(L"");
    m_titleEdit->SetTextColor(0xff333333);
    m_titleEdit->Invalidate();
  }
  if (m_contentBox && Inside(*m_contentBox, x, y)) ClearContentHintOnClick(*m_contentBox, kContentHint);
}

void CNomalCastDlg::OnOK() {
  const std::wstring title = TrimSpace(m_titleEdit->GetText()), content = TrimSpace(m_contentBox->GetText());
  // A hint nobody clicked away is still the field's text, so it has to be refused like an empty
  // field or it would be saved as the broadcast.
  if (title.empty() || EqualsIgnoringCase(title, kTitleHint)) {
    ShowBox(kNoTitle, kRefusedIcon);
    return;
  }
  if (content.empty() || EqualsIgnoringCase(content, kContentHint)) {
    ShowBox(kNoContent, kRefusedIcon);
    return;
  }
  if (EqualsIgnoringCase(title, m_record.title) && EqualsIgnoringCase(content, m_record.content)) {
    ShowBox(kUnchangedText, nullptr);
    Close(kUnchanged);
    return;
  }
  // The dialog changes m_record only here, past every check, so after any other close it still
  // holds the record passed in.
  m_record.title = title;
  m_record.content = content;
  m_record.issystem = 0;
  Close(kSaved);
}

void CNomalCastDlg::Destroy() {
  // OnWindowClick tests these pointers, so a click that arrives after this finds no field to work
  // on.
  m_titleEdit = nullptr;
  m_contentBox = nullptr;
  CastDialog::Destroy();
}
