/*
 * Shows the seats that call for help and opens a chat with one of them. Messages and departures go
 * into m_records first; UpdateChangedRows later takes the collected changes and applies them to
 * the list, so the rows can lag behind the records. m_rowKeys holds host name and address for each
 * list row, in the same sorted order, and both must change together. An open chat hears of events
 * by posted messages and sends its replies through OnPanelRequest, the path the bottom panel's
 * requests take as well.
 */
#include "calls/call_admin_view.h"

#include "calls/chat_window.h"
#include "shell/console_messages.h"
#include "shell/tray_alert.h"

#include <merix/log.h>
#include <net/protocol/command_builders.h>
#include <monitor/monitor_options.h>
#include <monitor/net_work_for_voice.h>
#include <monitor/seat_push.h>
#include <net/text_conv.h>
#include <ui/frame_place.h>
#include <ui/canvas.h>
#include <ui/lang_table.h>
#include <win/clock.h>
#include <win/message_loop.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int kChatWidth = 560, kChatHeight = 480;

// The seat address a chat window names in decimal; nothing for any other text.
std::optional<DWORD> AddressFromText(const std::wstring& text) {
  // Ten digits are enough for the largest address, 4294967295, and keep the sum below far from
  // overflowing 64 bits.
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long long value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  // Ten digits can still exceed 32 bits: 4294967296 passes the length test and is refused here.
  if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<DWORD>(value);
}

}  // namespace

CallAdminView::CallAdminView(const UIRefPtr<UIView>& parent, int id, SharedMonitorOptions& options,
                             TextVoiceTable& textVoices, HostInfoTable& idleSeats)
    : UIView(parent, id), m_records(CallRowsBound()), m_options(options) {
  m_list = UIRefPtr<UIListExForCallAdmin>(new UIListExForCallAdmin(this, 1034, 0, 0, 800, 370));
  m_list->SetAnchors(10, 0, 10, -1, 785, 370);
  m_list->m_headerHeight = 50;
  m_list->m_lineColor = 0xFF9BA7B7;
  m_list->m_textFlags = 10;
  // The list draws its button in whichever column was added last, so the title of the button
  // column must stay at the end.
  for (const wchar_t* title : {L"客户机", L"次数", L"呼叫时间", L"详情", L"操作"})
    m_list->ListAddColumn(LangTable::GetText(title), 157);
  m_list->m_headerClick = UIDelegate<int>(this, &CallAdminView::OnHeaderClick);
  m_list->m_rowButton = UIDelegate<int, DWORD, std::wstring>(this, &CallAdminView::OnCallAgain);
  m_list->m_doubleClick = UIDelegate<int, DWORD>(this, &CallAdminView::NotifyChatWnd);
  m_castPanel = UIRefPtr<CastBottomPanel>(new CastBottomPanel(this, 1600, textVoices, idleSeats));
  m_castPanel->SetAnchors(0, -1, 0, 0, -1, CastBottomPanel::kHeight);
  m_castPanel->m_request = Request(this, &CallAdminView::OnPanelRequest);
}

// A single message is wrapped as a batch of one, so it takes the same way as messages that arrive
// together. One that cannot be read is dropped.
void CallAdminView::OnNetMsg(package& reader, DWORD command) {
  if (command == CMD_CALLADMIN || command == CMD_SENDMSG2MONITOR) {
    if (auto message = ReadSeatMessage(reader, command)) {
      SeatMessages pushes;
      pushes.Add(std::move(*message));
      OnSeatMessages(pushes);
    }
  } else if (command == CMD_QUERY_OFFLINE_CLIENTS) {
    OnSeatsGone(ReadOfflineSeats(reader));
  }
}

void CallAdminView::OnSeatMessages(const SeatMessages& pushes) {
  HWND chat = m_records.AddMessages(pushes);
  // Posted, so the network side does not wait for the chat. The last argument tells the events
  // apart: 0 for new messages, 1 for a double-click on a seat whose chat is open, 2 for a seat
  // that has gone.
  if (chat) PostMessageW(chat, WM_CHAT_NOTIFY, 0, 0);
}

void CallAdminView::OnSeatsGone(const std::vector<DWORD>& addresses) {
  for (DWORD ipv4 : addresses) {
    bool removed = false;
    HWND chat = m_records.RemoveSeat(ipv4, removed);
    if (chat) PostMessageW(chat, WM_CHAT_NOTIFY, 0, 2);
  }
}

void CallAdminView::UpdateChangedRows() {
  // After Destroy the list is null, and the changes are then left untaken.
  if (m_list) ApplyRowChanges(m_records.TakeChangedRows());
}

// A change with a row adds or updates that seat; one without a row removes it.
void CallAdminView::ApplyRowChanges(std::vector<CallRowChange> changes) {
  if (changes.empty()) return;
  for (CallRowChange& change : changes) {
    // The keys are sorted by host name first, so a seat known only by its address needs a linear
    // search.
    const auto held =
        std::find_if(m_rowKeys.begin(), m_rowKeys.end(), [&](const auto& key) { return key.second == change.ipv4; });
    // Taken before the erase below, which invalidates the iterator.
    const int index = static_cast<int>(held - m_rowKeys.begin());
    // With the same host name the sort place is unchanged, so the row is updated where it is and a
    // selection on it survives.
    if (change.row && held != m_rowKeys.end() && held->first == change.hostName) {
      CallRow& row = *change.row;
      m_list->SetRowCells(index,
                          {std::move(row.name), std::move(row.count), std::move(row.time), std::move(row.status)});
      continue;
    }
    // The seat has gone or its host name differs. With keys (A, 5) and (C, 7), seat 5 renamed to D
    // loses row 0 and is inserted again at row 1, after C.
    if (held != m_rowKeys.end()) {
      m_rowKeys.erase(held);
      m_list->RemoveRow(index);
    }
    if (!change.row) continue;
    std::pair<std::wstring, DWORD> key{std::move(change.hostName), change.ipv4};
    const auto place = std::lower_bound(m_rowKeys.begin(), m_rowKeys.end(), key);
    // Computed before the insert, which may move the vector's storage.
    const int at = static_cast<int>(place - m_rowKeys.begin());
    m_rowKeys.insert(place, std::move(key));
    CallRow& row = *change.row;
    m_list->InsertRow(at, row.ipv4,
                      {std::move(row.name), std::move(row.count), std::move(row.time), std::move(row.status)});
  }
  // One repaint for the whole batch, as the list's row methods used here do not ask for one.
  m_list->Invalidate();
}

void CallAdminView::UpdateTrayAlert(int count, HWND mainWindow) {
  // Read on each call, so a changed option takes effect at the next count.
  if (!m_options.Snapshot().calladmintip) return;
  ShowCountInAlert(CallTrayAlert(), EvasionTrayAlert(), count, mainWindow);
}

void CallAdminView::SetupTrayAlert(HWND mainWindow, HBITMAP skin, HICON icon) {
  CallTrayAlert().SetUp(skin, icon, mainWindow, 5);
  CallTrayAlert().Create();
}

// Serves the bottom panel and the chats. A chat message is recorded first and passed on only if
// its seat is still known; other requests go on unchanged.
void CallAdminView::OnPanelRequest(int id, std::wstring text1, std::wstring text2, std::wstring text3) {
  if (id == REQ_CHAT_MSG) {
    const std::optional<DWORD> ipv4 = AddressFromText(text1);
    // The address is tested first, so it is read only when the text held one.
    if (!ipv4 || !m_records.RecordReply(*ipv4, text3, ClockNowSeconds(), text2)) {
      AfxLogWrite(AfxGetProgramLog(), L"CallAdminView::OnPanelRequest->seat %s is offline, message not sent.",
                  text1.c_str());
      return;
    }
    UpdateChangedRows();
  }
  if (m_notify.IsBound()) m_notify.Invoke(id, std::move(text1), std::move(text2), std::move(text3));
}

void CallAdminView::NotifyChatWnd(int id, DWORD ipv4) {
  if (id != REQ_CHAT_MSG) return;
  // The chat's loop runs inside this call, and the page may be destroyed meanwhile: it lives
  // until the chat, which points to it, is gone.
  const UIRefPtr<CallAdminView> keep(this);
  const auto seat = m_records.FindSeat(ipv4);
  if (!seat) return;
  if (!m_options.Snapshot().arrowtalk) {
    AfxLogWrite(AfxGetProgramLog(), L"CallAdminView::NotifyChatWnd->chat with seats is off (arrowtalk).");
    return;
  }
  // A seat has one chat at most: a further double-click notifies the open window instead of
  // creating a second.
  if (seat->chatWnd) {
    if (!PostMessageW(seat->chatWnd, WM_CHAT_NOTIFY, 0, 1))
      AfxLogWrite(AfxGetProgramLog(), L"向聊天窗口发送通知失败！");
    return;
  }
  const std::wstring& host = seat->hostName;
  UIRefPtr<CallNetAdminDlgEx> chat(new CallNetAdminDlgEx(ipv4, host, this));
  chat->m_request = CallAdminView::Request(this, &CallAdminView::OnPanelRequest);
  const RECT place = CenteredInMainFrame(kChatWidth, kChatHeight);
  if (!chat->Create(place.left, place.top, kChatWidth, kChatHeight, host.c_str(), WS_POPUP,
                    WS_EX_APPWINDOW | WS_EX_TOPMOST))
    return;
  // Must come before the loop: messages for this seat arrive while it runs, and they find the
  // window through this record.
  m_records.SetChatWnd(ipv4, chat->m_hWnd);
  chat->RunModalLoop();
  // Destroy may have run inside the loop; the page object still exists then, but its records are
  // left as they are.
  if (!m_closing) m_records.ClearChatWnd(ipv4);
  // The loop can end with the window still there, so it is destroyed here if it has a handle.
  if (chat->m_hWnd) DestroyWindow(chat->m_hWnd);
}

void CallAdminView::OnCallAgain(int, DWORD ipv4, std::wstring text) {
  const auto seat = m_records.FindSeat(ipv4);
  // The row can outlast its seat until the next UpdateChangedRows, so a click may name a seat that
  // has gone.
  if (!seat) return;
  std::string hostAnsi, textAnsi, json;
  WideToAnsi(seat->hostName.c_str(), hostAnsi);
  WideToAnsi(text.c_str(), textAnsi);
  BuildCallAdminVoiceJson(textAnsi, m_options.Snapshot(), hostAnsi, json);
  if (!json.empty()) NetWorkForVoice::Instance().PushCmd(NetCmdItem::Make(CMD_CALLADMIN_VOICE, json));
}

// The column index travels as the id, through the same delegate that carries the panel's requests.
void CallAdminView::OnHeaderClick(int column) {
  if (m_notify.IsBound()) m_notify.Invoke(column, L"", L"", L"");
}

void CallAdminView::Destroy() {
  // Set before the chats are asked to close, as NotifyChatWnd reads it once its loop ends.
  m_closing = true;
  // Posted rather than destroyed here: each chat's loop is still running further up the call stack
  // and has to end by itself.
  for (HWND chat : m_records.ChatWindows()) PostMessageW(chat, WM_CLOSE, 0, 0);
  m_list = nullptr;
  m_castPanel = nullptr;
  UIView::Destroy();
}

void CallAdminView::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xffffffff, 0, 0, GetWidth(), GetHeight());
  canvas.FillRect(0xffffffff, 0, GetHeight() - 101, GetWidth(), 101);
  // Marks the top of the bottom strip: in a page 600 high it lies at y 499, inset by 5 on both
  // sides.
  canvas.DrawLine(1, 0xFF9BA7B7, 5, GetHeight() - 101, GetWidth() - 5, GetHeight() - 101);
}
