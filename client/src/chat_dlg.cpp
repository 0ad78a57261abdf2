/*
 * Runs the chat window: the message list, the input line and a second call button. The list has
 * two parts that must stay in this order: rows for store records, whose ids are in m_shownIds,
 * then m_localRows rows added here for immediate feedback. PostRefresh queues a message to the
 * window, and OnRefresh brings the list in line with the store, dropping the local rows. Sending
 * and calling go out through m_send and m_call, so the owner does the work and reports back.
 */
#include "chat_dlg.h"

#include <ctime>
#include <memory>

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/edit.h>
#include <ui/fonts.h>
#include <ui/image_button.h>
#include <ui/skin.h>
#include <win/input.h>
#include <win/user.h>

#include "chat_store.h"
#include "client_messages.h"
#include "seat_controls.h"
#include "seat_message_box.h"
#include "seat_session.h"
#include "seat_talk_list.h"
#include "seat_window_parts.h"
#include "window_icon.h"

const wchar_t kNotSentMark[] = L"（未发送）";

namespace {

constexpr wchar_t kCallTipFormat[] = L"温馨提示：呼叫网管成功，请%02d秒钟之后再呼叫！";
constexpr wchar_t kCallNotSentTip[] = L"温馨提示：呼叫未发出，未连接服务器，请稍后再试！";

int Now() { return static_cast<int>(std::time(nullptr)); }

}  // namespace

// Takes seconds since the epoch and gives local time with leading zeros, such as "09:05".
std::wstring FormatHourMinute(int time) {
  const std::time_t t = time;
  std::tm local{};
  localtime_r(&t, &local);
  wchar_t text[16];
  swprintf(text, 16, L"%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

CallNetAdminDlgEx::CallNetAdminDlgEx(ChatStore* store, const std::wstring& programText, const SeatSettings& settings,
                                     HWND mainFrame)
    : m_programText(programText), m_store(store), m_settings(settings), m_mainFrame(mainFrame) {
  SetRect(0, 0, kWidth, kHeight);
}

LRESULT CallNetAdminDlgEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Keys are seen here before the base class passes them on, so Enter sends from the window
      // whatever the focus view does with it.
      OnKey(static_cast<UINT>(wParam), message == WM_KEYDOWN);
      break;  // the focus view gets the key afterwards
    case WM_SEAT_CHAT_REFRESH:
      OnRefresh();
      return 0;
    default:
      break;
  }
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  if (message == WM_CREATE && result == 0) OnCreate();
  return result;
}

void CallNetAdminDlgEx::OnCreate() {
  SetLargeIcon(m_hWnd, true);
  m_closeButton = MakeSeatCloseButton(this, kCloseId);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlgEx::OnCloseClick));
  m_logo = LoadSkinImage(L"cloud.png");
  m_banner = LoadSkinImage(L"callclient/logon2.png");
  m_bottom = LoadSkinImage(L"callclient/bottom.png");

  m_callButton = MakeSeatCallButton(this, kCallId, kWidth, m_topBarHeight + m_callAreaHeight / 2 - 60);
  m_callButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlgEx::OnCallClick));

  const int sendTop = m_listHeight + m_inputHeight / 2 + m_callAreaHeight + m_topBarHeight - 17;
  m_sendButton = new UIButton3(this, kSendId, 0, 0,
                               LoadSkinImageStates(L"callclient/send_btn_n.png", L"callclient/send_btn_m.png",
                                                   L"callclient/send_btn_p.png", nullptr));
  m_sendButton->SetAnchors(kWidth - 100, sendTop, -1, -1, 85, 35);
  m_sendButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlgEx::OnSend));

  m_edit = new UIEditEx2(this, kEditId, 0, 0, 433, 34);
  m_edit->SetAnchors(18, sendTop + 2, -1, -1, 430, 30);
  m_edit->SetDefaultFont(12);
  m_edit->SetBorder(true);
  m_edit->SetCornerSize(2.0f);
  m_edit->SetBorderColor(0xffffffff);
  m_edit->SetLimit(kMaxChars);
  m_edit->SetHoverTip(true);
  m_edit->SetFocus();
  StopCaret();  // the window starts hidden: no blinking until it shows

  m_list = new seat::UIListExForTalk(this, kListId, 0, 0, kWidth, m_listHeight);
  m_list->SetAnchors(0, m_topBarHeight + m_callAreaHeight - 1, -1, -1, kWidth, m_listHeight + 1);
  m_list->AddColumn(L"接收者", 68, 1);
  // The two side columns take 68 each, so this one gets the remaining kWidth - 136 and the three
  // fill the width exactly.
  m_list->AddColumn(L"内容", kWidth - 136, 0);
  m_list->AddColumn(L"发送者", 68, 1);
  m_list->SetRowHeight(100);
  ::ShowWindow(m_hWnd, SW_HIDE);
}

void CallNetAdminDlgEx::StartCaret() {
  if (!m_edit) return;
  m_edit->SetFocus();
  m_edit->SetAlwaysOnCaret(true);
}

void CallNetAdminDlgEx::StopCaret() {
  // A hidden window's caret would wake the UI thread twice a second for nothing.
  if (m_edit) m_edit->SetAlwaysOnCaret(false);
}

void CallNetAdminDlgEx::AddRow(bool otherSide, int time, const std::wstring& text) {
  // Only the middle cell, the content column, carries text; the side is passed on as 1 for the
  // other side and 0 for this one.
  if (m_list) m_list->AddRow(0, 0, 1, otherSide ? 1 : 0, FormatHourMinute(time), {L"", text, L""});
}

void CallNetAdminDlgEx::AddLocalRow(bool otherSide, int time, const std::wstring& text) {
  if (!m_list) return;
  AddRow(otherSide, time, text);
  // The count must match the rows really added at the end of the list, because OnRefresh works out
  // their positions from it. Without a list nothing is added or counted.
  ++m_localRows;
}

void CallNetAdminDlgEx::ShowWelcome() {
  // The greeting is a local row, so it appears only in an empty list and goes with the next
  // refresh.
  if (m_list && m_list->GetRows().empty()) AddLocalRow(true, Now(), kWelcomeText);
  StartCaret();
}

void CallNetAdminDlgEx::Activate(bool connected) {
  ::ShowWindow(m_hWnd, ::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  StartCaret();
  SetLargeIcon(m_hWnd, connected);
  ::PostMessageW(m_mainFrame, WM_SEAT_TRAY, 0, kTrayChatShown);
}

void CallNetAdminDlgEx::SetCallEnabled(bool enabled) {
  if (m_callButton) m_callButton->SetEnabled(enabled);
}

void CallNetAdminDlgEx::ShowCallResult(bool sent) {
  wchar_t tip[128];
  // The tip names the whole interval from the settings, not the seconds left, and is not updated
  // as the wait runs.
  swprintf(tip, 128, kCallTipFormat, static_cast<int>(m_settings.callInterval));
  AddLocalRow(true, Now(), sent ? tip : kCallNotSentTip);
}

void CallNetAdminDlgEx::PostRefresh() {
  // Several changes before the window gets to its messages need one refresh only. The flag takes
  // PostMessageW's result, so a post that failed does not block the next try.
  if (m_refreshPosted || !m_hWnd) return;
  m_refreshPosted = ::PostMessageW(m_hWnd, WM_SEAT_CHAT_REFRESH, 0, 0);
}

void CallNetAdminDlgEx::OnRefresh() {
  // Cleared before the store is read, so a change arriving during the refresh can post another
  // one.
  m_refreshPosted = false;
  if (!m_store || !m_list) return;
  ChatChanges changes = m_store->ChangesSince(m_lastShownId);
  // Rows of records the store let go leave, and so do the rows added here since the last refresh:
  // the store now holds what they showed.
  std::vector<size_t> gone;
  std::vector<uint64_t> kept;
  // Walks both id lists in step, which needs changes.kept in the order of m_shownIds. With 4, 5,
  // 6, 7 shown and 6, 7 kept, rows 0 and 1 go and k moves on at 6 and 7.
  for (size_t row = 0, k = 0; row < m_shownIds.size(); ++row)
    if (k < changes.kept.size() && changes.kept[k] == m_shownIds[row]) {
      kept.push_back(m_shownIds[row]);
      ++k;
    } else {
      gone.push_back(row);
    }
  // Local rows follow the record rows: with four records and two local rows they are rows 4 and 5.
  // This needs the old m_shownIds, so it must run before the kept ids replace it.
  for (size_t local = 0; local < m_localRows; ++local) gone.push_back(m_shownIds.size() + local);
  m_list->RemoveRows(gone);
  m_shownIds = std::move(kept);
  m_localRows = 0;
  for (const ChatRecord& r : changes.added) {
    // The mark goes only on this side's own records that were not sent, and only into the row, not
    // into the record.
    AddRow(r.from_bar, r.time, r.self && !r.sent ? r.text + kNotSentMark : r.text);
    m_shownIds.push_back(r.id);
    // The next ChangesSince starts from here; a refresh without new records leaves the id as it
    // is.
    m_lastShownId = r.id;
  }
  ::PostMessageW(m_mainFrame, WM_SEAT_TRAY, 0, kTrayChatRefreshed);
}

void CallNetAdminDlgEx::OnSend() {
  if (!m_edit) return;
  const std::wstring text = m_edit->GetText();
  if (text.empty()) {
    seat::ShowMessageBox(m_hWnd, L"提示", L"不可发送空内容！", nullptr);
    m_edit->SetFocus();
    return;
  }
  // The text shows at once as a local row. The next refresh removes it and shows the store's
  // record instead, with kNotSentMark if it did not leave.
  AddLocalRow(false, Now(), text);
  if (m_send.IsBound()) m_send.Invoke(0, text);
  m_edit->SetText(L"");
}

void CallNetAdminDlgEx::OnCallClick() {
  // The main view calls, starts the shared wait and tells this window the result.
  if (m_call.IsBound()) m_call.Invoke(kCallId);
}

void CallNetAdminDlgEx::OnKey(UINT key, bool down) {
  if (key == VK_CONTROL) m_ctrlHeld = down;
  // Releases only update m_ctrlHeld; without this return one press of Enter would send on the way
  // down and again on the way up.
  if (!down) return;
  if (key == VK_RETURN || (key == 'S' && m_ctrlHeld)) OnSend();
}

void CallNetAdminDlgEx::OnCloseClick() {
  // Unlike Hide, closing by the button also notifies the main frame; both stop the caret first.
  StopCaret();
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::PostMessageW(m_mainFrame, WM_SEAT_TRAY, 0, kTrayChatRefreshed);
}

void CallNetAdminDlgEx::Hide() {
  StopCaret();
  ::ShowWindow(m_hWnd, SW_HIDE);
}

void CallNetAdminDlgEx::OnPaint(UICanvas& canvas) {
  PaintSeatTitleBar(canvas, GetWidth(), m_logo, Title());
  if (m_banner) canvas.DrawImageAt(0, m_topBarHeight, m_banner);
  if (m_bottom) canvas.DrawImageAt(0, m_topBarHeight + m_callAreaHeight + m_listHeight, m_bottom);
}

void CallNetAdminDlgEx::Destroy() {
  m_closeButton.Reset();
  m_callButton.Reset();
  m_sendButton.Reset();
  // With the list gone, a refresh still waiting in the queue returns early in OnRefresh instead of
  // touching rows.
  m_list.Reset();
  if (m_edit) m_edit->Destroy();
  m_edit.Reset();
  delete m_logo;
  delete m_banner;
  delete m_bottom;
  m_logo = m_banner = m_bottom = nullptr;
  UIFrame::Destroy();
}
