/*
 * Shows the white list in a dialog and lets the user add one name or delete the selected ones.
 * Requests leave through the m_owner delegate as an operation and a text, and the outcome comes
 * back later through OnReply. One add and one delete may be pending at a time, each holding its
 * own button disabled until its reply. m_store is the dialog's copy of the list; successful
 * replies change it, and OnListRefresh rebuilds the visible rows from it.
 */
#include "evasion/white_list_dlg.h"

#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/input.h>
#include <win/message_loop.h>

namespace {

constexpr unsigned kDialogBody = 0xffebf2f9, kCaption = 0xff353840, kTitle = 0xff74bbfe, kDialogLine = 0xffa5cdec;
constexpr unsigned kHint = 0xfffe0000;

// Both buttons carry the id 1203, so a click is told apart by the delegate set on each, not by the
// id.
UIRefPtr<UIFlatButton> MakeButton(AddWhiteUserDlg* dialog, const wchar_t* caption, int x) {
  UIRefPtr<UIFlatButton> button(new UIFlatButton(dialog, 1203, LangTable::GetText(caption), x, 32, 40, 20));
  button->SetFillColor(kDialogBody);
  button->SetBorderColor(kDialogLine);
  button->SetNormalTextColor(0xff00bcf6);
  return button;
}

}  // namespace

AddWhiteUserDlg::AddWhiteUserDlg() {
  m_icon = LoadSkinImage(L"cloud.png");
  m_closeButton = UIRefPtr<UIButton3>(
      new UIButton3(this, 1009, 0, 0,
                    LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr)));
  m_closeButton->SetAnchors(-1, 2, 5, -1, 16, 16);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &AddWhiteUserDlg::OnClose));
  m_label = UIRefPtr<UILable>(new UILable(this, 1201, L"请输入客户机名：", 10, 32, 100, 20));
  m_label->SetFontSize(12);
  m_nameEdit = UIRefPtr<UIEditEx>(new UIEditEx(this, 1202, 115, 32, 100, 20));
  m_nameEdit->SetDefaultFont(12);
  m_nameEdit->SetBorder(true);
  m_nameEdit->SetBorderColor(0xffbbb8bc);
  // The service takes names of at most 19 characters.
  m_nameEdit->SetLimit(kWhiteNameMaxLength);
  m_addButton = MakeButton(this, L"添加", 220);
  m_addButton->SetClickDelegate(UIDelegate<>(this, &AddWhiteUserDlg::OnAdd));
  m_deleteButton = MakeButton(this, L"删除", 265);
  m_deleteButton->SetClickDelegate(UIDelegate<>(this, &AddWhiteUserDlg::OnDelete));
  // Built without operation mode, the list has no row buttons and no context menu; selecting rows
  // is all it offers here.
  m_list = UIRefPtr<UIListEx>(new UIListEx(this, 1035, false, 0, 0, 400, 253));
  m_list->SetAnchors(10, 57, -1, -1, 400, 253);
  m_list->m_headerHeight = 25;
  m_list->m_textFlags = 10;
  m_list->ListAddColumn(LangTable::GetText(L"客户机"), 263);
}

LRESULT AddWhiteUserDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTakeFocusBack) {
    // The flag is tested again on arrival, because a message box may have opened or the dialog
    // closed after the message was posted.
    if (!m_suppressFocusGrab && m_hWnd && ::IsWindowVisible(m_hWnd)) {
      ::SetFocus(m_hWnd);
      ::SetForegroundWindow(m_hWnd);
    }
    return 0;
  }
  // The dialog keeps the keyboard while it is open, unless one of its own boxes has it; taken back
  // after the focus change has ended.
  if (message == WM_KILLFOCUS && !m_suppressFocusGrab) ::PostMessageW(m_hWnd, kTakeFocusBack, 0, 0);
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  // The timer needs the window, so it starts once creation has succeeded; the list is then asked
  // for a second later.
  if (message == WM_CREATE && result == 0) SetTimer(kListTimer, 1000);
  return result;
}

bool AddWhiteUserDlg::OnTimer(UINT_PTR id) {
  if (id != kListTimer) return true;
  Ask(OP_LIST_WHITE_USERS, L"");
  return false;  // once
}

void AddWhiteUserDlg::Ask(int op, const std::wstring& text) {
  if (m_owner.IsBound()) m_owner.InvokeIdText(op, text);
}

// The flag is raised around the box so that the focus it takes is not pulled back to the dialog,
// and lowered once the call returns.
void AddWhiteUserDlg::Tell(const std::wstring& text) {
  m_suppressFocusGrab = true;
  ShowMessageBox(m_hWnd, L"提示", text, nullptr);
  m_suppressFocusGrab = false;
}

void AddWhiteUserDlg::OnAdd() {
  if (m_adding || !m_nameEdit) return;
  const std::wstring name = m_nameEdit->GetText();
  if (const std::wstring problem = WhiteNameProblem(name); !problem.empty()) {
    Tell(problem);
    return;
  }
  // Compares with the rows now shown, exact in case, so a name is not found here until the list
  // has arrived.
  if (m_list->ContainsHost(name)) {
    Tell(L"该主机已经是白名单");
    return;
  }
  m_failure.clear();
  // The name "PC7" goes out as "PC7:0". m_adding is set after Ask returns, so the reply has to
  // arrive later; an OnReply from inside Ask would have its reset overwritten.
  Ask(OP_ADD_WHITE_USER, name + L":0");
  m_adding = true;
  m_addButton->SetEnabled(false);
  Invalidate();
}

void AddWhiteUserDlg::OnDelete() {
  if (m_deleting || !m_list) return;
  std::wstring names;
  // Selected rows A and C are sent as one request, "A|C". The count tells an empty selection
  // apart, since names would then stay empty.
  if (m_list->JoinSelectedColumn(0, names) == 0) {
    Tell(L"该选择需要删除主机");
    return;
  }
  m_failure.clear();
  Ask(OP_DEL_WHITE_USER, names);
  m_deleting = true;
  m_deleteButton->SetEnabled(false);
  Invalidate();
}

// The pending flag is cleared before the outcome is looked at, so a failure also frees the button
// for another try. A failure returns early, leaving m_store and the rows as they were. The
// controls are tested because Destroy sets them to null.
void AddWhiteUserDlg::OnReply(const WhiteListResult& result) {
  std::wstring names;
  for (const std::wstring& name : result.names) names += (names.empty() ? L"" : L"|") + name;
  switch (result.code) {
    case EVASION_OP_ADD_WHITE:
      m_adding = false;
      if (m_addButton) m_addButton->SetEnabled(true);
      if (!result.ok) {
        m_failure = L"添加失败（" + result.failure + L"）：" + names;
        Invalidate();
        return;
      }
      m_store.insert(m_store.end(), result.records.begin(), result.records.end());
      break;
    case EVASION_OP_DEL_WHITE:
      m_deleting = false;
      if (m_deleteButton) m_deleteButton->SetEnabled(true);
      if (!result.ok) {
        m_failure = L"删除失败（" + result.failure + L"）：" + names;  // the selection stays for a retry
        Invalidate();
        return;
      }
      // Removes the names that were sent, matched with CompareSeatNames and not by plain equality;
      // every record that matches one of them goes.
      std::erase_if(m_store, [&](const WhiteUserRecord& record) {
        for (const std::wstring& name : result.names)
          if (CompareSeatNames(record.name, name) == 0) return true;
        return false;
      });
      break;
    case EVASION_OP_LIST_WHITE:
      // Listed records are appended and do not replace the store, which relies on OnTimer asking
      // only once; a second list would show its names twice.
      m_store.insert(m_store.end(), result.records.begin(), result.records.end());
      break;
    default:
      return;
  }
  OnListRefresh();
  Invalidate();
}

// Rebuilding drops the selection, since the new rows start unselected. Tags count from 1, and the
// scroll range is updated only after the last row is in.
void AddWhiteUserDlg::OnListRefresh() {
  if (!m_list) return;
  m_list->RemoveAll();
  for (const WhiteUserRecord& record : m_store) m_list->AddRow(m_list->Rows().size() + 1, false, {record.name});
  m_list->UpdateScrollRange();
  m_list->Invalidate();
}

void AddWhiteUserDlg::OnClose() {
  // Set before hiding, because hiding the window takes its focus away and WM_KILLFOCUS would post
  // a request to take it back. The window is only hidden; rows and store remain.
  m_suppressFocusGrab = true;
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

// The timer is stopped while the window still exists. The icon belongs to the dialog and is set to
// null after deletion, which OnPaint tests for.
void AddWhiteUserDlg::Destroy() {
  KillTimer(kListTimer);
  UIFrame::Destroy();
  m_closeButton = nullptr;
  m_label = nullptr;
  m_nameEdit = nullptr;
  m_addButton = nullptr;
  m_deleteButton = nullptr;
  m_list = nullptr;
  delete m_icon;
  m_icon = nullptr;
  m_store.clear();
}

void AddWhiteUserDlg::OnPaint(UICanvas& canvas) {
  const int w = GetWidth(), h = GetHeight();
  canvas.FillRect(kCaption, 0, 0, w, kCaptionHeight);
  canvas.FillRect(kDialogBody, 0, kCaptionHeight, w, h - kCaptionHeight);
  canvas.SetAntiAlias(true);
  if (m_icon) canvas.DrawImageAt(2, 4, m_icon);
  Gdiplus::Font* font = CreateUIFont(12, false);
  canvas.DrawText(L"白名单管理", kTitle, kTextVCenter, 20, 1, w - 37, 20, font);
  canvas.DrawLine(1, kDialogLine, 0, h - kBottomHeight, w, h - kBottomHeight);
  // A failed request says what failed where the hint stands.
  const std::wstring bottom = m_failure.empty() ? LangTable::GetText(L"提示：选中删除,支持多行删除") : m_failure;
  canvas.DrawText(bottom, kHint, kTextVCenter, 20, kHeight - kBottomHeight + 12, w - 40, 24, font);
  delete font;
}
