/*
 * Runs two nested dialogs over copies of the page's themes: a manager that lists them and an
 * editor for one of them. An edit button or the new-theme button leads to OpenThemeDialog, which
 * runs the editor to its end and, when it closes with kSaved, hands the edited copy to the page.
 * The manager's rows are rebuilt from the page's records when WM_LIST_REFRESH arrives.
 */
#include "cast/theme_dlg.h"

#include "cast/cast_dialog_host.h"

#include <ui/flat_button.h>
#include <ui/label.h>

bool CManagerThemeDlg::s_editorOpen = false;

const wchar_t kNewThemeTitle[] = L"新增主题";
const wchar_t kEditThemeTitle[] = L"编辑主题";

CAddThemeDlg::CAddThemeDlg(const std::wstring& title, const merix::tagTimeCastInfo& record)
    : CastEditorDialog(title, L"少于6个汉字!", 6, 1123, 0xff3d3d3d), m_record(record) {
  m_nameEdit->SetTextColor(0xff3d3d3d);
  m_contentBox->SetTextColor(0xffcfd6e5);
  if (EqualsIgnoringCase(title, kEditThemeTitle)) {
    ShowTexts(m_record.title, m_record.content);
    return;
  }
  // The flag is read twice later: OnOK checks the name for duplicates only when it is set, and
  // OpenThemeDialog uses it to choose between AddTheme and EditTheme.
  m_record.isnew = 1;
  ShowHints();
  m_contentBox->SetFontSize(14);
  m_nameEdit->SetTextColor(0xffc9ced9);
}

void CAddThemeDlg::OnOK() {
  std::wstring name, content;
  if (!ReadInput(name, content)) return;
  if (EqualsIgnoringCase(name, m_record.title) && EqualsIgnoringCase(content, m_record.content)) {
    Close(kUnchanged);
    return;
  }
  if (m_record.isnew && m_nameTaken && m_nameTaken(name)) {
    ShowBox(L"主题添加失败，原因：已存在", L"stauts/connect-unok.png");
    return;
  }
  m_record.title = name;
  m_record.content = content;
  // A saved text is no longer a built-in one, so the manager lists it as "文字合成" and not "系统自带".
  m_record.issystem = 0;
  Close(kSaved);
}

CManagerThemeDlg::CManagerThemeDlg(CastDialogHost* page) : CastDialog(L"管理广播主题", kWidth, kHeight), m_page(page) {
  m_list = Add<UIListExForTheme>(1185, 20, 22, kListWidth, kListHeight);
  m_list->SetAnchors(20, 22, -1, -1, kListWidth, kListHeight);
  m_list->m_headerHeight = 30;
  m_list->m_rowHeight = 24;
  m_list->m_operationWidth = kListWidth / 3;
  m_list->m_lineColor = 0xff9ba7b7;
  m_list->m_textFlags = 10;
  m_list->m_headerEndColor = 0xffebf2f9;
  m_list->m_rowButton = UIDelegate<int, int, std::wstring>(this, &CManagerThemeDlg::OnThemeRowButton);
  for (const wchar_t* title : {L"主题", L"制作方式", L"操作"}) m_list->ListAddColumn(title, kListWidth / 3);
  // The first fill reads the page's records, so it comes after the list and its columns exist.
  OnListRefresh();
  AddButton(1158, L"确定", kWidth / 2 - 40, kHeight - 28)
      ->SetClickDelegate(UIDelegate<>(this, &CManagerThemeDlg::OnOK));
  AddButton(1124, L"取消", kWidth / 2 + 50, kHeight - 28)
      ->SetClickDelegate(UIDelegate<>(this, &CManagerThemeDlg::OnCancel));
  AddButton(1124, L"新增主题", 20, kHeight - 28)->SetClickDelegate(UIDelegate<>(this, &CManagerThemeDlg::OnNewTheme));
}

void CManagerThemeDlg::OnListRefresh() {
  if (!m_page || !m_list) return;
  m_list->RemoveAll();
  for (const merix::tagTimeCastInfo& theme : m_page->Records().Themes())
    m_list->AddRow(static_cast<unsigned>(theme.id), 0, false, theme.issystem != 0,
                   {theme.title, theme.issystem ? L"系统自带" : L"文字合成", L""});
  m_list->UpdateScrollRange();
  m_list->Invalidate();
}

void CManagerThemeDlg::OnThemeRowButton(int operation, int id, std::wstring name) {
  if (!m_page) return;
  if (operation == 1) {
    // The lookup yields nothing if the theme has left the records since the row was drawn; the
    // click is then ignored.
    if (const auto theme = m_page->Records().FindThemeById(id)) OpenThemeDialog(kEditThemeTitle, *theme);
    return;
  }
  // Operations 0 and 3 are carried out by the page; other codes do nothing.
  if (operation != 0 && operation != 3) return;
  // The page's warning box takes the front while the manager waits.
  m_closing = true;
  m_page->OnTimeCastRowCmd(operation, id, std::move(name));
  m_closing = false;
}

void CManagerThemeDlg::OnNewTheme() { OpenThemeDialog(kNewThemeTitle, merix::tagTimeCastInfo()); }

bool CManagerThemeDlg::ThemeExists(const std::wstring& name) const {
  return m_page && m_page->Records().FindThemeByTitle(name).has_value();
}

void CManagerThemeDlg::OpenThemeDialog(const std::wstring& title, const merix::tagTimeCastInfo& record) {
  // The flag is static, so one editor at a time runs across all managers. Messages are still
  // handled while the editor runs, and a second click could otherwise open another.
  if (s_editorOpen) return;
  m_closing = s_editorOpen = true;
  UIRefPtr<CAddThemeDlg> editor(new CAddThemeDlg(title, record));
  // The name is looked up when OK is pressed, so themes that arrived while the editor was open
  // count as taken too.
  editor->m_nameTaken = [this](const std::wstring& name) { return ThemeExists(name); };
  editor->RunCascadedFrom(GetScreenRect(), title);
  m_closing = s_editorOpen = false;
  // The reference keeps the editor object alive after its window has closed, so its result and
  // record can still be read here.
  if (editor->Result() != CAddThemeDlg::kSaved || !m_page) return;
  if (editor->m_record.isnew)
    m_page->AddTheme(editor->m_record);
  else
    m_page->EditTheme(editor->m_record);
}

LRESULT CManagerThemeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LIST_REFRESH) {
    OnListRefresh();
    return 0;
  }
  return CastDialog::WindowProc(message, wParam, lParam);
}

void CManagerThemeDlg::OnWindowDestroying() {
  if (m_page) m_page->DialogClosed(CastDialogSlot::kThemeManager, m_hWnd);
}

void CManagerThemeDlg::OnWindowCreated() {
  if (m_page) m_page->DialogOpened(CastDialogSlot::kThemeManager, m_hWnd);
}

// Releasing the list first makes a late OnListRefresh return at its null test.
void CManagerThemeDlg::Destroy() {
  m_list = nullptr;
  CastDialog::Destroy();
}
