/*
 * Edits a copy of one timed broadcast: a theme picked from a combo box, that theme's text shown
 * read-only, and a list of times. The constructor fills the controls from the page's records; OnOK
 * checks them, writes them into m_record and closes with kSaved. While the dialog is open,
 * WM_CMD_RESULT brings theme changes, which OnThemesChanged applies to the combo box and the text.
 * The page is given the window handle on creation and again on destruction.
 */
#include "cast/timed_cast_dlg.h"

#include "cast/cast_dialog_host.h"
#include "cast/cast_editor_dlg.h"
#include "cast/theme_dlg.h"

#include <ui/flat_button.h>
#include <ui/label.h>
#include <ui/skin.h>

#include <algorithm>
#include <memory>

bool CTimeCastDlg::s_managerOpen = false;

namespace {

constexpr wchar_t kPlaceholder[] = L"<请选择>";

}  // namespace

CTimeCastDlg::CTimeCastDlg(const std::wstring& title, CastDialogHost* page, const merix::tagTimeCastInfo& record,
                           int rowId)
    : CastDialog(title, kWidth, kHeight), m_record(record), m_page(page), m_rowId(rowId) {
  Add<UILable>(1151, L"广播主题：", 20, 40, 76, 24)->SetFontSize(12);
  auto manage = Add<UIFlatButton>(1153, L"管理主题", 330, 40, 60, 20);
  manage->SetAnchors(330, 40, -1, -1, 60, 20);
  manage->SetFillColor(0xffe6f0f7);
  manage->SetBorderColor(0xffe6f0f7);
  manage->SetTextColors(0xff4791d2, 0xff4791d2, 0xff4791d2);
  manage->SetClickDelegate(UIDelegate<>(this, &CTimeCastDlg::OnManageThemes));
  Add<UILable>(1154, L"广播内容：", 20, 70, 76, 24)->SetFontSize(12);
  m_contentBox = Add<UIRichEdit>(1155, 100, 75, 300, 100);
  m_contentBox->SetEditable(false);
  m_contentBox->SetBorder(true);
  m_contentBox->SetBorderColor(0xffa1bad3);
  m_contentBox->SetCapacity(300);
  Add<UILable>(1156, L"播放时间：", 20, 180, 76, 24)->SetFontSize(12);
  m_times = Add<UIAddTimeList>(1157, 100, 185, 220, 140);
  m_times->SetAnchors(100, 185, -1, -1, 220, 140);
  m_times->m_borderColor = 0;
  for (const wchar_t* column : {L"1", L"2", L"3", L"4"}) m_times->AddColumn(column, 50);
  AddButton(1158, L"确定", kWidth / 2 - 40, kHeight - 30)->SetClickDelegate(UIDelegate<>(this, &CTimeCastDlg::OnOK));
  AddButton(1124, L"取消", kWidth / 2 + 50, kHeight - 30)
      ->SetClickDelegate(UIDelegate<>(this, &CTimeCastDlg::OnCancel));
  m_themeCombo = Add<UICombox>(1152, true, ComboArrowImage(), kPlaceholder, true, 100, 40, 200, 20);
  m_themeCombo->SetAnchors(100, 40, -1, -1, 200, 20);
  m_themeCombo->GetList()->SetVisibleRows(8);
  m_themeCombo->SetChangeDelegate(UIDelegate<int>(this, &CTimeCastDlg::OnThemeSelected));
  // Runs for both modes, after the combo box is created and before any title is put into it.
  AddMissingThemes();

  // A new broadcast starts with one editable row of 00:00 and the placeholder as its theme.
  if (EqualsIgnoringCase(title, L"添加定时广播")) {
    m_times->m_editable = true;
    m_times->AddRow(m_record.id, L"00", L"00");
    return;
  }
  m_themeCombo->SetText(m_record.title);
  m_contentBox->InsertText(m_record.content);
  if (!m_page) return;
  // A positive row id means one time of day is being edited, so only that row's time is loaded.
  // Otherwise every time stored for the theme is listed.
  if (m_rowId > 0) {
    AddStoredTime(m_page->Records().GetRowTime(static_cast<DWORD>(m_rowId)));
  } else {
    std::vector<std::wstring> times;
    m_page->Records().GetThemeTimes(m_record.id, times);
    for (const std::wstring& time : times) AddStoredTime(time);
  }
}

void CTimeCastDlg::AddStoredTime(const std::wstring& time) {
  // Splits at the first colon: "08:30" gives "08" and "30". Text without a colon, such as an empty
  // time, adds no row.
  const size_t colon = time.find(L':');
  if (colon == std::wstring::npos) return;
  m_times->AddRow(m_record.id, time.substr(0, colon), time.substr(colon + 1));
}

void CTimeCastDlg::AddMissingThemes() {
  if (!m_page) return;
  for (const merix::tagTimeCastInfo& theme : m_page->Records().Themes()) {
    // The items are fetched anew for each theme, so a title added earlier in this loop is already
    // known. Two themes whose titles differ only in case get one entry, and calling this again
    // adds no duplicates.
    const auto& items = m_themeCombo->GetList()->GetItems();
    const bool known = std::any_of(items.begin(), items.end(),
                                   [&](const ComboxItem& item) { return EqualsIgnoringCase(item.text, theme.title); });
    if (!known) m_themeCombo->GetList()->AddItem(theme.id, theme.title);
  }
}

void CTimeCastDlg::ShowTheme(const merix::tagTimeCastInfo& theme) {
  m_themeCombo->SetText(theme.title);
  // The old text is cleared first because InsertText adds to what the box holds.
  m_contentBox->Clear();
  m_contentBox->InsertText(theme.content);
}

void CTimeCastDlg::OnThemeSelected(int id) {
  if (!m_page) return;
  // An id of 0 names no theme, so the combo box's text is looked up instead. If neither way finds
  // one, the content on screen stays.
  const auto theme =
      id != 0 ? m_page->Records().FindThemeById(id) : m_page->Records().FindThemeByTitle(m_themeCombo->GetText());
  if (!theme) return;
  m_contentBox->Clear();
  m_contentBox->InsertText(theme->content);
}

void CTimeCastDlg::OnOK() {
  const std::wstring theme = m_themeCombo->GetText();
  const std::wstring content = TrimSpace(m_contentBox->GetText()), times = TrimSpace(m_times->GetTimes());
  if (theme.empty() || EqualsIgnoringCase(theme, kPlaceholder)) {
    ShowBox(L"广播主题不能为空！", kRefusedIcon);
    return;
  }
  if (content.empty() || EqualsIgnoringCase(content, kContentHint)) {
    ShowBox(L"广播内容不能为空！", kRefusedIcon);
    return;
  }
  // Each text is cut to its limit: a title of 120 characters keeps its first 99, and a shorter one
  // is kept whole.
  m_record.title = theme.substr(0, 99);
  m_record.content = content.substr(0, 1023);
  m_record.times = times.substr(0, 1023);
  Close(kSaved);
}

void CTimeCastDlg::OnManageThemes() {
  // One manager at a time, across all timed-broadcast dialogs. Its result code is not read; theme
  // changes come back through WM_CMD_RESULT.
  if (s_managerOpen) return;
  m_closing = s_managerOpen = true;
  UIRefPtr<CManagerThemeDlg> manager(new CManagerThemeDlg(m_page));
  manager->RunCascadedFrom(GetScreenRect(), L"管理主题");
  m_closing = s_managerOpen = false;
}

void CTimeCastDlg::OnThemesChanged(int kind, int themeId) {
  if (!m_page) return;
  const auto themes = m_page->Records().Themes();
  if (kind == 0) {
    // The items are copied before RemoveAll empties the list. With ids 3, 5, 8 and themeId 5, the
    // list is rebuilt as 3, 8.
    std::vector<ComboxItem> kept = m_themeCombo->GetList()->GetItems();
    std::erase_if(kept, [themeId](const ComboxItem& item) { return item.value == themeId; });
    m_themeCombo->GetList()->RemoveAll();
    for (const ComboxItem& item : kept) m_themeCombo->GetList()->AddItem(item.value, item.text);
    // The first theme in the records takes over the combo box and the content.
    if (!themes.empty()) ShowTheme(themes.front());
  } else if (kind == 1) {
    // New titles are appended; the text on screen is renewed only when the theme this record was
    // opened with is among the records.
    AddMissingThemes();
    for (const merix::tagTimeCastInfo& theme : themes)
      if (theme.id == m_record.id) ShowTheme(theme);
  }
}

bool CTimeCastDlg::LetsFocusGo() const {
  // The controls are null once Destroy has run, so each is tested before it is asked about its
  // drop-down.
  return (m_themeCombo && IsComboDropDownOpen(*m_themeCombo)) || (m_times && m_times->IsDropDownOpen());
}

LRESULT CTimeCastDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CMD_RESULT) {
    // Both parameters are pointers to heap integers that this handler takes over and frees, so the
    // sender must allocate them with new and not touch them after posting. A null kind is ignored,
    // and a null id is passed on as 0.
    const std::unique_ptr<int> kind(reinterpret_cast<int*>(lParam)), id(reinterpret_cast<int*>(wParam));
    if (kind) OnThemesChanged(*kind, id ? *id : 0);
    return 0;
  }
  return CastDialog::WindowProc(message, wParam, lParam);
}

void CTimeCastDlg::OnWindowDestroying() {
  if (m_page) m_page->DialogClosed(CastDialogSlot::kTimedCast, m_hWnd);
}

void CTimeCastDlg::OnWindowCreated() {
  if (m_page) m_page->DialogOpened(CastDialogSlot::kTimedCast, m_hWnd);
}

// The control references are dropped before the base class tears the window down.
void CTimeCastDlg::Destroy() {
  m_themeCombo = nullptr;
  m_contentBox = nullptr;
  m_times = nullptr;
  CastDialog::Destroy();
}
