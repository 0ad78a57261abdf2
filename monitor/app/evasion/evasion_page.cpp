/*
 * Shows current and past evasions in one list and turns clicks into operations for the
 * EvasionRequests workers. Nothing here waits for the server: a click queues an operation, a
 * worker stores the answer and posts WM_EVASION_UPDATE, and OnEvasionUpdate then copies the stored
 * rows into the list. Which tab is selected is kept in m_requests, not in the page, so the
 * captions, buttons and frame are derived from there. Destroy stops the workers before it lets the
 * controls go.
 */
#include "evasion/evasion_page.h"

#include "shell/console_messages.h"
#include "shell/state_dump.h"
#include "shell/tray_alert.h"

#include <monitor/monitor_options.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/message_loop.h>

namespace {

constexpr unsigned kLabelText = 0xff3a3637, kButtonText = 0xff3986e6, kFrameLine = 0xffa5cdec;
constexpr unsigned kConnectedText = 0xff00b748, kDisconnectedText = 0xffff0000;
constexpr int kListTop = 47;

// Label 1030 is the fixed caption and gets 60 pixels; the others carry a count that can grow and
// get 100.
UIRefPtr<UILableEx> MakeLabel(CChargeView* page, int id, const wchar_t* text, int x) {
  UIRefPtr<UILableEx> label(new UILableEx(page, id, text, x, 14, id == 1030 ? 60 : 100, 24));
  label->SetTextColor(kLabelText);
  label->SetFontSize(12);
  return label;
}

UIRefPtr<UIFlatButtonForCharge> MakeButton(CChargeView* page, const wchar_t* caption, int x, int y, int w, int h,
                                           void (CChargeView::*action)()) {
  UIRefPtr<UIFlatButtonForCharge> button(
      new UIFlatButtonForCharge(page, 1033, LangTable::GetText(caption), x, y, w, h));
  button->SetNormalTextColor(kButtonText);
  button->SetFillColor(0xffffffff);
  button->SetClickDelegate(UIDelegate<>(page, action));
  return button;
}

}  // namespace

CChargeView::CChargeView(const UIRefPtr<UIView>& parent, int id, EvasionEndpoints endpoints, HWND notifyWindow,
                         SharedMonitorOptions& options)
    : UIView(parent, id), m_options(options) {
  m_caption = MakeLabel(this, 1030, L"逃费情况:", 30);
  m_currentTab = MakeLabel(this, 1031, L"正在逃费", 120);
  m_currentTab->SetHandCursor(true);
  m_currentTab->SetClickDelegate(UIDelegate<>(this, &CChargeView::OnShowCurrent));
  m_historyTab = MakeLabel(this, 1032, L"历史逃费", 240);
  m_historyTab->SetHandCursor(true);
  m_historyTab->SetClickDelegate(UIDelegate<>(this, &CChargeView::OnShowHistory));
  m_refreshButton = MakeButton(this, L"刷新", 566, 14, 56, 20, &CChargeView::OnRefresh);
  m_clearButton = MakeButton(this, L"清空历史", 632, 14, 68, 20, &CChargeView::OnClearHistoryButton);
  m_whiteButton = MakeButton(this, L"白名单", 708, 14, 56, 20, &CChargeView::OnWhiteList);
  m_restartAllButton = MakeButton(this, L"全部重启", 620, 438, 68, 22, &CChargeView::OnRestartAll);
  m_shutdownAllButton = MakeButton(this, L"全部关机", 708, 438, 68, 22, &CChargeView::OnShutdownAll);

  m_list = UIRefPtr<UIListEx>(new UIListEx(this, 1034, true, 0, 0, 780, 370));
  m_list->SetAnchors(10, kListTop, 10, -1, 780, 370);
  m_list->m_headerHeight = 50;
  m_list->m_textFlags = 10;
  const std::pair<const wchar_t*, int> columns[] = {{L"客户机", 120},       {L"客户机 IP", 133}, {L"逃费开始时间", 133},
                                                    {L"逃费结束时间", 133}, {L"累计时长", 113},  {L"操作", 166}};
  for (const auto& [title, width] : columns) m_list->ListAddColumn(LangTable::GetText(title), width);
  m_list->m_headerClick = UIDelegate<int>(this, &CChargeView::OnHeaderClick);
  m_list->m_menuCommand = UIDelegate<int, std::wstring>(this, &CChargeView::OnOwnerCmd);
  m_list->m_rowButton = UIDelegate<int, std::wstring, std::wstring>(this, &CChargeView::OnRowButton);

  m_connectedImage = LoadSkinImage(L"stauts/connect-ok.png");
  m_disconnectedImage = LoadSkinImage(L"stauts/connect-unok.png");
  // The callback runs on whichever thread stored the result, so it only posts a message and
  // touches no control. The kind of update travels in lParam.
  m_requests = std::make_unique<EvasionRequests>(std::move(endpoints), [notifyWindow](EvasionUpdate update) {
    PostMessageW(notifyWindow, WM_EVASION_UPDATE, 0, static_cast<LPARAM>(update));
  });
  // UpdateTabs reads the tab and the counts from m_requests, so it cannot run before that object
  // exists.
  UpdateTabs();
  m_requests->Start();
}

void CChargeView::SelectTab(bool current) {
  // This comes first because UpdateTabs reads the selection back from m_requests.
  m_requests->SelectCurrentTab(current);
  m_list->SetOperationMode(current);
  UpdateTabs();
}

void CChargeView::UpdateTabs() {
  const bool current = m_requests->CurrentTabSelected();
  m_currentTab->SetBold(current);
  m_historyTab->SetBold(!current);
  // Refreshing and clearing belong to the history, restarting and shutting down to the current
  // seats, so the two pairs of buttons swap with the tab.
  m_refreshButton->SetVisible(!current);
  m_clearButton->SetVisible(!current);
  m_restartAllButton->SetVisible(current);
  m_shutdownAllButton->SetVisible(current);
  // The counts come from m_requests rather than from the list, so both captions are right
  // whichever list is shown.
  m_currentTab->SetText(L"> 正在逃费(" + std::to_wstring(m_requests->CurrentCount()) + L")");
  m_historyTab->SetText(L"> 历史逃费(" + std::to_wstring(m_requests->HistoryCount()) + L")");
}

void CChargeView::OnEvasionUpdate(EvasionUpdate update) {
  if (!m_list) return;  // a result posted before the page was destroyed
  // This must come before the rows are copied. A list stored after this point then posts a new
  // message; if the mark were cleared after the copy, that newer list could go unannounced and
  // stay off the screen.
  m_requests->TakingList(update);
  switch (update) {
    case EvasionUpdate::Current:
    case EvasionUpdate::History:
      FillList(update == EvasionUpdate::History);
      break;
    case EvasionUpdate::WhiteList:
      // One message may find several results, or none if an earlier message already took them,
      // hence the loop over whatever is there.
      for (const WhiteListResult& result : m_requests->TakeWhiteListResults()) {
        // The selection goes only once the server has taken the names; after a failure it stays,
        // so the command can be repeated.
        if (result.code == EVASION_OP_ADD_WHITE && result.ok) m_list->ClearSelection();
        // A result that comes after its dialog closed is dropped.
        if (m_whiteDlg) m_whiteDlg->OnReply(result);
      }
      m_list->Invalidate();
      break;
  }
}

void CChargeView::FillList(bool history) {
  if (!m_list) return;
  // The 5-s refresh keeps what the staff selected: a menu command or a restart may be on its way.
  const std::set<std::wstring> selected = m_list->SelectedSeats();
  // Every added row gets a new tag from m_rowTag, so the selection is carried over by seat and not
  // by tag.
  m_list->RemoveAll();
  for (const EvasionRow& row : history ? m_requests->HistoryRows() : m_requests->CurrentRows())
    m_list->AddRow(m_rowTag++, false, EvasionRowTexts(row, history));
  m_list->SelectSeats(selected);
  m_list->UpdateScrollRange();
  // Only the current evasions drive the alert; loading or sorting the history leaves it as it is.
  if (!history) UpdateTrayAlert(static_cast<int>(m_requests->CurrentCount()));
  UpdateTabs();
  Invalidate();
}

void CChargeView::SetupTrayAlert(HWND owner, HBITMAP skin, HICON icon) {
  // UpdateTrayAlert passes this window on with the count; until this method has run it passes
  // null.
  m_owner = owner;
  EvasionTrayAlert().SetUp(skin, icon, owner, 5);
  EvasionTrayAlert().Create();
}

void CChargeView::UpdateTrayAlert(int count) {
  // The option is read at every update, so a change to it counts from the next list on, without a
  // restart of the page.
  if (!m_options.Snapshot().evasiontip) return;
  ShowCountInAlert(EvasionTrayAlert(), CallTrayAlert(), count, m_owner);
}

void CChargeView::SetChargeAgentState(bool connected) {
  m_agentConnected = connected;
  Invalidate();
}

void CChargeView::OnShowCurrent() {
  SelectTab(true);
  // The old rows may be history, and the answer comes later. With the list emptied at once, "全部重启"
  // and "全部关机", which act on the rows shown, find nothing to act on until the current seats
  // arrive.
  m_list->RemoveAll();
  m_list->UpdateScrollRange();
  m_requests->QueueCmd(EvasionOp(EVASION_OP_LIST_CURRENT));
  Invalidate();
}

void CChargeView::OnShowHistory() {
  SelectTab(false);
  m_requests->QueueCmd(EvasionOp(EVASION_OP_LIST_HISTORY));
  Invalidate();
}

void CChargeView::OnRefresh() {
  SelectTab(false);
  m_requests->QueueCmd(EvasionOp(EVASION_OP_LIST_HISTORY));
}

void CChargeView::OnClearHistoryButton() {
  SelectTab(false);
  // The message box runs its own message loop, so the button can be clicked again while the
  // question is open; the flag keeps a second box from appearing.
  if (m_clearBoxOpen) return;
  // Whether the list shows rows is read now: the worker must not look at the list.
  const bool rows = !m_list->Rows().empty();
  // OnClearHistory passes on the message box's result, and 0 is the one that goes ahead with the
  // clearing.
  if (OnClearHistory() == 0) {
    EvasionOp op(EVASION_OP_CLEAR_HISTORY);
    op.listShowsRows = rows;
    m_requests->QueueCmd(std::move(op));
  }
}

int CChargeView::OnClearHistory() {
  m_clearBoxOpen = true;
  const int result = ShowMessageBox(nullptr, L"提示", L"确定要清空逃费历史记录吗？", nullptr, kMessageBoxOkCancel);
  m_clearBoxOpen = false;
  return result;
}

void CChargeView::OnWhiteList() {
  // RunModal below keeps handling messages, so a second click lands here while the first call is
  // still on the stack. It brings the existing dialog back into view instead of making another.
  if (m_whiteDlg) {
    if (m_whiteDlg->GetHWND()) ::ShowWindow(m_whiteDlg->GetHWND(), SW_SHOW);
    return;
  }
  // This local reference keeps the dialog alive to the end of the method, whatever happens to
  // m_whiteDlg while the modal loop runs.
  UIRefPtr<AddWhiteUserDlg> dialog(new AddWhiteUserDlg());
  m_whiteDlg = dialog;
  // The dialog sends nothing itself: its commands go through OnOwnerCmd into the same queue as the
  // page's own, and the answers reach it through OnEvasionUpdate.
  dialog->m_owner = UIDelegate<int, std::wstring>(this, &CChargeView::OnOwnerCmd);
  const UIRect page = GetScreenRect();
  // Centres the dialog over the page: for a page 800 wide at x 100 and a dialog 400 wide, x is 100
  // + 400 / 2 = 300.
  const int x = page.x + (page.width - AddWhiteUserDlg::kWidth) / 2;
  const int y = page.y + (page.height - AddWhiteUserDlg::kHeight) / 2;
  if (dialog->Create(x, y, AddWhiteUserDlg::kWidth, AddWhiteUserDlg::kHeight, LangTable::GetText(L"白名单管理").c_str(),
                     WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST))
    dialog->RunModal();
  // If Create failed there is no window whose destruction would take the view along, so the view
  // is destroyed directly.
  if (dialog->GetHWND())
    ::DestroyWindow(dialog->GetHWND());  // destroys the view too
  else
    dialog->Destroy();
  // From here on white list results are dropped, and the next click makes a new dialog.
  m_whiteDlg = nullptr;
}

void CChargeView::QueueForEveryRow(int op) {
  for (int row = 0; row < static_cast<int>(m_list->Rows().size()); ++row) {
    EvasionOp item(op);
    // The address is taken from the row now, so a refresh of the list while the operations wait
    // does not change which seats they reach.
    item.ipv4 = ParseDottedAddress(m_list->GetSecondCell(row));
    m_requests->QueueCmd(std::move(item));
  }
}

void CChargeView::OnRestartAll() { QueueForEveryRow(EVASION_OP_RESTART); }

void CChargeView::OnShutdownAll() { QueueForEveryRow(EVASION_OP_SHUTDOWN); }

void CChargeView::OnRowButton(int op, std::wstring, std::wstring address) {
  // Button 0 restarts and button 1 shuts down, on the current tab only; a row of the history is a
  // past event and gets no power command.
  if (!m_requests->CurrentTabSelected() || (op != 0 && op != 1)) return;
  // Queued like "全部重启": the request waits up to 2 s for the agent, never on this thread.
  EvasionOp item(op == 1 ? EVASION_OP_SHUTDOWN : EVASION_OP_RESTART);
  item.ipv4 = ParseDottedAddress(address);
  m_requests->QueueCmd(std::move(item));
}

void CChargeView::OnOwnerCmd(int op, std::wstring text) {
  // Commands of the white list dialog and of the list's menu both arrive here, so their numbers
  // must stay distinct.
  switch (op) {
    case AddWhiteUserDlg::OP_ADD_WHITE_USER:
      m_requests->QueueCmd(EvasionOp(EVASION_OP_ADD_WHITE, 0, std::move(text)));
      break;
    case OP_ADD_SELECTED_WHITE_USERS: {
      std::wstring entries;
      // The menu command brings no names; they are collected from the selection, and an empty
      // selection queues nothing.
      if (m_list->GetSelectedHosts(entries) > 0)
        m_requests->QueueCmd(EvasionOp(EVASION_OP_ADD_WHITE, 0, std::move(entries)));
      break;
    }
    case AddWhiteUserDlg::OP_DEL_WHITE_USER:
      m_requests->QueueCmd(EvasionOp(EVASION_OP_DEL_WHITE, 0, std::move(text)));
      break;
    case AddWhiteUserDlg::OP_LIST_WHITE_USERS:
      m_requests->QueueCmd(EvasionOp(EVASION_OP_LIST_WHITE));
      break;
    default:
      break;
  }
}

void CChargeView::OnHeaderClick(int column) {
  // The current list keeps the server's order, since it is replaced at every refresh.
  if (!m_requests->CurrentTabSelected()) SortHistory(column);
}

void CChargeView::SortHistory(int column) {
  // The direction flips at each click, whichever column it hits, and starts as false, so the first
  // click sorts in descending order.
  m_sortDescending = !m_sortDescending;
  m_requests->SortHistory(column, m_sortDescending);
  // The sort changes the stored rows, not the list, so the list has to be filled again to show it.
  FillList(true);
}

void CChargeView::AddToStateDump(ConsoleStateDump& state) const {
  // After Destroy the tab labels are gone together with the list, so this one test covers them
  // too.
  if (!m_list) return;
  state.evasionTabs = m_currentTab->GetText() + L"|" + m_historyTab->GetText() +
                      (m_requests->CurrentTabSelected() ? L"|current" : L"|history");
  for (const UIListEx::Row& row : m_list->Rows()) state.evasionRows.push_back(row.cells);
  state.evasionAlertShown = !EvasionTrayAlert().IsHidden();
  state.evasionAlertCount = EvasionTrayAlert().CountText();
  state.whiteDialogOpen = m_whiteDlg && m_whiteDlg->GetHWND() && IsWindowVisible(m_whiteDlg->GetHWND());
  if (m_whiteDlg && m_whiteDlg->m_list)
    for (const UIListEx::Row& row : m_whiteDlg->m_list->Rows()) state.whiteRows.push_back(row.cells.at(0));
}

void CChargeView::Destroy() {
  UIView::Destroy();
  // Stop joins both workers, so no callback runs after it. Messages already posted can still
  // arrive, and OnEvasionUpdate turns them away once m_list is null.
  m_requests->Stop();
  if (m_whiteDlg) m_whiteDlg->OnClose();  // its loop ends and OnWhiteList lets it go
  m_caption = m_currentTab = m_historyTab = nullptr;
  m_whiteButton = m_refreshButton = m_clearButton = m_restartAllButton = m_shutdownAllButton = nullptr;
  m_list = nullptr;
  // The page owns both pictures. Setting them to null lets a second Destroy delete nothing and
  // makes OnPaint skip the picture.
  delete m_connectedImage;
  delete m_disconnectedImage;
  m_connectedImage = m_disconnectedImage = nullptr;
}

void CChargeView::OnPaint(UICanvas& canvas) {
  const int w = GetWidth(), h = GetHeight();
  canvas.FillRect(0xffffffff, 0, 0, w, h);
  canvas.DrawLine(1, kFrameLine, 5, h - 50, w - 5, h - 50);
  // The frame rises around the selected tab: from 110 to 230 for the label at 120, or from 230 to
  // 350 for the label at 240. Moving a label means moving these numbers with it.
  const int left = m_requests->CurrentTabSelected() ? 110 : 230, right = left + 120;
  canvas.DrawLine(1, kFrameLine, 0, 45, left, 45);
  canvas.DrawLine(1, kFrameLine, left, 45, left, 10);
  canvas.DrawLine(1, kFrameLine, left, 10, right, 10);
  canvas.DrawLine(1, kFrameLine, right, 10, right, 45);
  canvas.DrawLine(1, kFrameLine, right, 45, w, 45);
  // The font is made anew for each paint and belongs to this method, which deletes it at the end.
  Gdiplus::Font* font = CreateUIFont(12, false);
  if (Gdiplus::Image* image = m_agentConnected ? m_connectedImage : m_disconnectedImage)
    canvas.DrawImage(20, 438, 18, 18, 0, 0, 18, 18, image);
  canvas.DrawText(m_agentConnected ? L"状态：计费代理已连接！" : L"状态：计费代理未连接！",
                  m_agentConnected ? kConnectedText : kDisconnectedText, kTextVCenter, 40, 438, w - 40, 20, font);
  delete font;
}
