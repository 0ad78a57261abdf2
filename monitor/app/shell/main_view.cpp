/*
 * Builds the main view's three pages, tab bar and bottom panel, and carries traffic between them
 * and the two network services. A reply is parsed in OnNetCallback, queued in m_inbox and
 * announced by a posted message; DrainInbox then hands a limited slice at a time to OnReply, which
 * picks the page. In the other direction, the pages' requests reach OnCastRequest or
 * SendChatToSeat, which build JSON and push commands. The options and stored texts live in the
 * shared ConsoleContext, so a reply that updates them serves more than one page.
 */
#include "shell/main_view.h"

#include "shell/console_messages.h"
#include "shell/resources.h"
#include "shell/loop_turns.h"
#include "shell/state_dump.h"
#include "shell/tray_alert.h"

#include <merix/log.h>
#include <net/protocol/command_builders.h>
#include <monitor/net_work.h>
#include <monitor/net_work_for_voice.h>
#include <monitor/seat_push.h>
#include <net/protocol/monitor_options.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>
#include <net/json/json_body.h>
#include <ui/canvas.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/clock.h>
#include <win/message_loop.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr unsigned kBorderColor = 0xff4791d2;

// Reads the digits at the start and ignores the rest: "12 abc" gives 12, and text without a
// leading number gives 0.
int LeadingNumber(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

}  // namespace

UIMainView::UIMainView(const UIRefPtr<UIView>& parent, int id, ConsoleContext& context, HWND window)
    : UIView(parent, id), m_context(context), m_window(window) {
  // The callback, its user data and the session are set before Start, so a reply cannot find them
  // unset. One that arrives while the pages are still being built just waits in m_inbox, as
  // OnNetCallback touches no page.
  CNetWork& voice = CNetWork::Instance();
  voice.m_pCallback = &UIMainView::OnNetCallback;
  voice.m_pUserData = this;
  voice.SetSession(context.session);
  voice.Start(context.serverIp, context.ports.voice, context.ports.push);
  NetWorkForVoice& voiceEnd = NetWorkForVoice::Instance();
  voiceEnd.m_pCallback = &UIMainView::OnVoiceEndCallback;
  voiceEnd.m_pUserData = this;
  voiceEnd.Start(context.ports.voiceEnd);

  m_tabBar = UIRefPtr<UITopTab>(new UITopTab(this, 1116, context.versionText));
  m_tabBar->SetTabChangedDelegate(UIDelegate<int>(this, &UIMainView::SwitchTab));
  m_bottomPanel = UIRefPtr<UIBottomPanel>(new UIBottomPanel(this, 1115));
  m_closeButton = UIRefPtr<UIButton3>(
      new UIButton3(m_tabBar, 1009, 0, 0,
                    LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr)));
  m_closeButton->SetAnchors(-1, 3, 5, -1, 16, 16);
  m_minimizeButton = UIRefPtr<UIButton3>(new UIButton3(
      m_tabBar, 1112, 0, 0, LoadSkinImageStates(L"frame-min-n.png", L"frame-min-m.png", L"frame-min-p.png", nullptr)));
  m_minimizeButton->SetAnchors(-1, 3, 29, -1, 16, 16);
  m_settingsButton = UIRefPtr<UIFlatButton>(new UIFlatButton(m_tabBar, 1117, L"设置"));
  m_settingsButton->SetAnchors(-1, 3, 56, -1, 32, 16);
  m_settingsButton->SetClickDelegate(UIDelegate<>(this, &UIMainView::OnSettingsClick));

  const EvasionEndpoints evasion{context.serverIp, context.ports.cloud, context.ports.evasionPush,
                                 context.ports.seatAgent, context.session};
  m_chargePage = UIRefPtr<CChargeView>(new CChargeView(this, 1029, evasion, window, context.options));
  m_chargePage->SetAnchors(0, kTabBarHeight, -1, -1, kPageWidth, kPageHeight);
  m_callPage =
      UIRefPtr<CallAdminView>(new CallAdminView(this, 1030, context.options, context.textVoices, context.idleSeats));
  m_callPage->SetAnchors(0, kTabBarHeight, -1, -1, kPageWidth, kPageHeight);
  m_callPage->m_notify = CallAdminView::Request(this, &UIMainView::OnCallAdminRequest);
  // One page shows at a time: the charge page, index 0 in SwitchTab, stays visible and the other
  // two start hidden.
  m_callPage->Hide();
  m_castPage = UIRefPtr<BroadCastView>(new BroadCastView(this, 1031, context));
  m_castPage->SetAnchors(0, kTabBarHeight, -1, -1, kPageWidth, kPageHeight);
  m_castPage->m_busy = UIDelegate<int>(this, &UIMainView::OnCastBusy);
  m_castPage->m_request = BroadCastView::Request(this, &UIMainView::OnCastRequest);
  m_castPage->Hide();
  LoadNavibar();
  // Asks for the stored texts at startup; CUIMainFrame::SetVoiceLinkState asks again each time the
  // link changes to up.
  CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_TEXTVOICE));
}

// The periodic dump, every 300 ms, runs only when a dump path is set.
void UIMainView::OnCreated() {
  if (!StateDumpPath().empty()) SetTimer(kStateDumpTimer, 300);
}

// Must not touch the pages, whichever thread calls it: it leaves the reply in the inbox and wakes
// the window. The user data is null once Destroy has run, and the call then does nothing. A packet
// shorter than its header is dropped, as is one whose parsing throws. The buffer is freed on
// return, so a queued reply must not point into it.
void UIMainView::OnNetCallback(void* self, std::unique_ptr<BYTE[]> buffer, DWORD length) {
  auto* view = static_cast<UIMainView*>(self);
  if (!view || !buffer || length < PACKAGE_HEADER_SIZE) return;
  package reader(buffer.get(), length);
  std::optional<ServiceReply> reply;
  try {
    reply = ReadServiceReply(reader);
  } catch (const std::exception& error) {
    AfxLogNoise(AfxGetProgramLog(), L"UIMainView::OnNetMsg->0x%X dropped: %S.", reader.Command(), error.what());
  }
  if (reply && view->m_inbox.Push(std::move(*reply))) PostMessageW(view->m_window, WM_NET_INBOX, 0, 0);
}

// The console sends the voice end jobs and reads nothing of what it answers: an answer that
// names a command of the service (a seat call, the settings) must not reach the service's reader.
void UIMainView::OnVoiceEndCallback(void*, std::unique_ptr<BYTE[]>, DWORD) {}

// Handles one slice of replies per turn and keeps slices at least kInboxPaceMs apart, so a flood
// of replies leaves the message loop time for input and painting. A call that comes too early
// waits for the remainder: were the pace 50 ms, a call 20 ms after the last drain would set the
// timer to 30 ms.
void UIMainView::DrainInbox() {
  const ULONGLONG now = GetTickCount64();
  if (m_lastDrainMs && now - *m_lastDrainMs < kInboxPaceMs) {
    DrainInboxLater(kInboxPaceMs - (now - *m_lastDrainMs));
    return;
  }
  m_lastDrainMs = now;
  bool more = false;
  for (ServiceReply& reply : m_inbox.Take(kInboxSlice, more)) {
    // Each reply has its own try block, so one that throws is logged and the rest of the slice is
    // still handled.
    try {
      OnReply(reply);
    } catch (const std::exception& error) {
      AfxLogWrite(AfxGetProgramLog(), L"UIMainView::OnNetMsg->0x%X dropped: %S.", reply.command, error.what());
    }
  }
  // The unreplied count and the changed rows are refreshed once per slice, not once per reply,
  // which keeps a burst of seat messages cheap.
  FlushCallCount();
  if (m_callPage && m_callPage->m_list) {
    m_callPage->UpdateChangedRows();
    m_callPage->m_records.FlushDropLog();
    DumpState();
  }
  if (more) DrainInboxLater(kInboxPaceMs);
}

void UIMainView::DrainInboxLater(ULONGLONG milliseconds) {
  // One wait at a time: while the timer is set, a further request neither restarts nor shortens
  // it. The flag takes SetTimer's result, so a timer that could not be set is tried again at the
  // next call.
  if (!m_drainTimerSet) m_drainTimerSet = SetTimer(kInboxTimer, static_cast<UINT>(milliseconds));
}

// Handles a reply at once, past the inbox and its pacing. Exceptions are not caught here and reach
// the caller.
void UIMainView::OnNetMsg(package& reader) {
  if (std::optional<ServiceReply> reply = ReadServiceReply(reader)) OnReply(*reply);
  FlushCallCount();
}

void UIMainView::FlushCallCount() {
  if (!m_callCountStale) return;
  m_callCountStale = false;
  if (m_callPage) UpdateCallCount();
}

// Seat commands only mark the count as stale, and the caller must run FlushCallCount afterwards.
// The cast lists are moved out of the reply, so it must not be used again. Commands without parsed
// fields go through the default branch, which reads the raw bytes.
void UIMainView::OnReply(ServiceReply& reply) {
  switch (reply.command) {
    case CMD_CALLADMIN:
    case CMD_SENDMSG2MONITOR:
      if (!m_callPage || !reply.seatMessages) return;
      m_callPage->OnSeatMessages(*reply.seatMessages);
      m_callCountStale = true;
      break;
    case CMD_QUERY_OFFLINE_CLIENTS:
      if (!m_callPage) return;
      m_callPage->OnSeatsGone(reply.offlineSeats);
      m_callCountStale = true;
      break;
    case CMD_SENDMSG2CLIENT:
      m_callCountStale = true;
      break;
    case CMD_QUERY_TEXTVOICE:
      OnTextVoicesReply(reply.textVoices);
      break;
    case CMD_QUERY_NOMALCAST:
      if (m_castPage) m_castPage->OnNomalCasts(std::move(reply.nomalCasts));
      break;
    case CMD_QUERY_TIMECAST:
      if (m_castPage) m_castPage->OnThemes(std::move(reply.themes));
      break;
    case CMD_QUERY_SETTIMECAST:
      if (m_castPage) m_castPage->OnTimeRows(std::move(reply.timeRows));
      break;
    default: {
      // A package reads its header from the buffer, so the length is checked before one is built
      // over it.
      if (reply.bytes.size() < PACKAGE_HEADER_SIZE) return;
      package reader(reply.bytes.data(), static_cast<DWORD>(reply.bytes.size()));
      if (reply.command == CMD_QUERY_SYSSET)
        OnSettingsReply(reader);
      else if (m_castPage && BroadCastView::TakesReply(reply.command))
        m_castPage->OnNetMsg(reader, reply.command);
      break;
    }
  }
}

bool UIMainView::OnTimer(UINT_PTR id) {
  if (id == kStateDumpTimer) DumpState();
  if (id == kInboxTimer) {
    // Window timers repeat, so this one is killed to make it fire once. The flag is cleared before
    // the drain, because DrainInbox may need to set the timer again for the next slice.
    KillTimer(kInboxTimer);
    m_drainTimerSet = false;
    DrainInbox();
  }
  return true;
}

// Collects what the user can see into one record and writes it out. It does nothing without a dump
// path, and the call page and tab bar must exist because they are read unchecked below. Pages are
// numbered as in SwitchTab: 1 for calls, 2 for casts, otherwise 0.
void UIMainView::DumpState() {
  if (StateDumpPath().empty() || !m_callPage || !m_tabBar) return;
  ConsoleStateDump state;
  state.page = m_callPage->IsVisible() ? 1 : m_castPage && m_castPage->IsVisible() ? 2 : 0;
  state.voiceLink = m_voiceLinkUp;
  state.badge = m_tabBar->GetBadgeCount();
  state.alertShown = !CallTrayAlert().IsHidden();
  state.alertCount = CallTrayAlert().CountText();
  BuildSettingsJson(m_context.options.Snapshot(), state.options);
  for (const auto& row : m_callPage->m_list->Rows()) state.rows.push_back(row.cells);
  if (m_chargePage) m_chargePage->AddToStateDump(state);
  if (m_castPage) {
    for (const auto& row : m_castPage->m_nomalList->Rows()) state.commonRows.push_back(row.cells);
    for (const auto& row : m_castPage->m_timeList->Rows()) state.timedRows.push_back(row.cells);
    for (const auto& theme : m_castPage->m_records.Themes()) state.themes.push_back({theme.title, theme.content});
  }
  // Message boxes are found by window title. The cast rejects a window of another kind that has
  // the same title; when boxes with both titles are open, the later title in the list wins.
  for (const wchar_t* title : {L"提示", L"主题"}) {
    const HWND box = FindWindowW(nullptr, title);
    if (const auto* dialog =
            box && IsWindowVisible(box) ? dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandle(box)) : nullptr)
      state.box = dialog->GetMessageText();
  }
  state.hint = m_bottomPanel ? m_bottomPanel->HintText() : L"";
  for (HWND chat : m_callPage->m_records.ChatWindows()) {
    wchar_t title[64] = {};
    GetWindowTextW(chat, title, 64);
    state.chats.push_back(title);
  }
  state.turns = ConsoleLoopTurns().Seconds();
  WriteStateDump(state);
}

// Needs m_callPage, which FlushCallCount checks first. The badge and the tray alert take the same
// count, so they cannot disagree.
void UIMainView::UpdateCallCount() {
  const int count = m_callPage->CountUnreplied();
  if (m_tabBar) {
    m_tabBar->SetBadgeCount(count);
    m_tabBar->Invalidate();
  }
  m_callPage->UpdateTrayAlert(count, m_window);
}

// The records go into the shared store first; both cast panels then reload, whichever page is
// showing.
void UIMainView::OnTextVoicesReply(const std::vector<std::shared_ptr<tagTextVoiceCmd>>& records) {
  for (const auto& record : records) m_context.textVoices.Put(record);
  if (m_callPage && m_callPage->m_castPanel) m_callPage->m_castPanel->ReloadTextVoices();
  if (m_castPage && m_castPage->m_castPanel) m_castPage->m_castPanel->ReloadTextVoices();
}

// A settings reply that cannot be read whole is dropped: the options stay as they were.
void UIMainView::OnSettingsReply(package& reader) {
  // A leading zero ends the handling before any text is read. Otherwise the text goes into a
  // zero-filled buffer with room for 65535 characters and their terminator.
  if (reader.ReadU32() == 0) return;
  auto text = std::make_unique<char[]>(65536);
  reader.ReadStr65535(text.get());
  Json::Value json;
  if (!ParseJsonObject(text.get(), text.get() + std::strlen(text.get()), json)) {
    AfxLogWrite(AfxGetProgramLog(), L"UIMainView::OnNetMsg->settings reply dropped: not JSON.");
    return;
  }
  try {
    // The reply is parsed into a separate copy that replaces the options in one step, so a wrongly
    // typed value throws before anything has changed. A callinterval of 0 is stored as 30.
    MonitorOptions options = ParseSettingsJson(json);
    if (!TakesSettingsReply(options)) return;
    if (options.callinterval == 0) options.callinterval = 30;
    m_context.options.Replace(options);
  } catch (const JsonTypeError& error) {
    AfxLogWrite(AfxGetProgramLog(), L"UIMainView::OnNetMsg->settings reply dropped: %S.", error.what());
  }
}

// Returns true when the request must be refused; the seconds still to wait are then shown as a
// countdown in the bottom panel.
bool UIMainView::Throttled() {
  int seconds = 0;
  if (m_context.throttle.CheckCastInterval(seconds)) return false;
  OnCastBusy(seconds);
  return true;
}

// The three texts mean different things for each id: REQ_PLAY_TEXT takes a number from text2,
// while REQ_CALL_VOICE passes text2 on as text. A builder that leaves the JSON empty means nothing
// is sent.
void UIMainView::OnCastRequest(int id, std::wstring text1, std::wstring text2, std::wstring text3) {
  std::string json;
  switch (id) {
    case REQ_PLAY_TEXT:
      if (Throttled()) return;
      BuildTextVoiceJson(Ansi(text3), m_context.options.Snapshot(), LeadingNumber(text2), Ansi(text1), json);
      if (json.empty()) return;
      // The same JSON goes to both services, unlike the other requests here, which go to one.
      CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_TEXT_VOICE, json));
      NetWorkForVoice::Instance().PushCmd(NetCmdItem::Make(CMD_TEXT_VOICE, json));
      break;
    case REQ_CALL_VOICE:
      if (Throttled()) return;
      BuildCallVoiceJson(Ansi(text2), Ansi(text3), m_context.options.Snapshot(), Ansi(text1), json);
      if (!json.empty()) NetWorkForVoice::Instance().PushCmd(NetCmdItem::Make(CMD_CALL_ANNOUNCE, json));
      break;
    case REQ_NULLHOST_CAST:
      // An empty text1 skips the throttle, so it goes out even inside the interval, and the
      // builder is told so by its flag.
      if (!text1.empty() && Throttled()) return;
      BuildNullHostCastJson(Ansi(text1), m_context.options.Snapshot(), !text1.empty(), json);
      if (!json.empty()) NetWorkForVoice::Instance().PushCmd(NetCmdItem::Make(CMD_NULLHOST_CAST, json));
      break;
    case REQ_DEL_TEXT_VOICE:
      BuildVoiceIdJson(LeadingNumber(text2), json);
      if (!json.empty()) CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_DELETE_TEXTVOICE, json));
      break;
    default:
      break;
  }
}

void UIMainView::OnCallAdminRequest(int id, std::wstring text1, std::wstring text2, std::wstring text3) {
  if (id == REQ_CHAT_MSG)
    SendChatToSeat(text1, text2, text3);
  else
    OnCastRequest(id, std::move(text1), std::move(text2), std::move(text3));
}

// The builder takes the host before the address, the reverse of this method's own order; both are
// strings, so the compiler would not notice a swap.
void UIMainView::SendChatToSeat(const std::wstring& ip, const std::wstring& host, const std::wstring& message) {
  std::string json;
  BuildChatMsgJson(Ansi(host), Ansi(ip), static_cast<int>(ClockNowSeconds()), Ansi(message), json);
  if (!json.empty()) CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_SENDMSG2CLIENT, json));
}

void UIMainView::OnCastBusy(int seconds) {
  if (m_bottomPanel) m_bottomPanel->StartBusyCountdown(seconds);
}

void UIMainView::QueryCastLists() {
  if (m_castPage) m_castPage->QueryAll();
}

void UIMainView::SetChargeAgentState(bool connected) {
  if (m_bottomPanel) m_bottomPanel->SetChargeState(connected);
  if (m_chargePage) m_chargePage->SetChargeAgentState(connected);
}

// The address is handed on whether or not the voice end is up.
void UIMainView::SetVoiceEndState(bool up, DWORD ipv4) {
  if (m_bottomPanel) m_bottomPanel->SetVoiceState(up);
  NetWorkForVoice::Instance().SetVoiceEndAddress(ipv4);
}

// The pages array follows the tab numbers: 0 charge, 1 calls, 2 casts. Another id still reaches
// the tab bar but leaves the pages as they are.
void UIMainView::SwitchTab(int id) {
  if (m_tabBar) m_tabBar->SelectTab(id);
  UIView* pages[] = {m_chargePage.get(), m_callPage.get(), m_castPage.get()};
  if (id < 0 || id > 2) return;
  const int height = m_chargePage ? kPageHeight : 0;
  for (int i = 0; i < 3; ++i) {
    if (!pages[i]) continue;
    if (i == id) {
      pages[i]->SetRect(0, kTabBarHeight, GetWidth(), height);
      pages[i]->SetVisible(true);
    } else {
      pages[i]->Hide();
    }
  }
  // A text played or deleted on the other page's strip is offered here too.
  CastBottomPanel* shownPanel = id == 1 && m_callPage   ? m_callPage->m_castPanel.get()
                                : id == 2 && m_castPage ? m_castPage->m_castPanel.get()
                                                        : nullptr;
  if (shownPanel) shownPanel->ReloadTextVoices();
  Invalidate();
}

// The navigation is read into a local list first, so a parse failure or a missing root keeps the
// present tabs. A document without a navibar clears them.
void UIMainView::LoadNavibar() {
  if (!m_tabBar) return;
  const std::string xml = FindFileResource(IDR_NAVIBAR);
  if (xml.empty()) {
    wchar_t text[256];
    std::swprintf(text, 256, L"没有名字为MENU_%ls的默认XML内置资源，系统语言为%ls", LangTable::GetLanguage().c_str(),
                  LangTable::GetLanguage().c_str());
    ShowMessageBox(nullptr, L"错误", text, nullptr);
    return;
  }
  std::vector<tagNaviTopClass> classes;
  switch (ReadNavibar(m_context.navigation, xml, classes)) {
    case NavibarResult::NotParsed:
      ShowMessageBox(nullptr, LangTable::GetText(L"错误"), LangTable::GetText(L"加载默认XML失败"), nullptr);
      return;
    case NavibarResult::NoRoot:
      return;
    case NavibarResult::NoNavibar:
      m_naviClasses.clear();
      m_tabBar->RemoveAllTabs();
      return;
    case NavibarResult::Read:
      break;
  }
  m_naviClasses.clear();
  m_tabBar->RemoveAllTabs();
  for (tagNaviTopClass& topClass : classes) {
    if (topClass.hidden) continue;
    // The tab is added before the class is moved into m_naviClasses, since the move may empty its
    // name. Hidden classes get no tab and are not kept.
    m_tabBar->AddTab(topClass.id, topClass.name, topClass.msgflag);
    m_naviClasses.push_back(std::move(topClass));
  }
}

void UIMainView::Layout() {
  UIView::Layout();
  if (m_tabBar) m_tabBar->SetRect(0, 0, GetWidth(), kTabBarHeight);
  // The panel takes the lowest 25 pixels: in a view 600 high it starts at 575.
  if (m_bottomPanel) m_bottomPanel->SetRect(0, GetHeight() - 25, GetWidth(), 25);
}

// Rounded corners: 2 pixels across at the top and bottom left, 9 at the bottom right.
void UIMainView::OnPrePaint(UICanvas& canvas) {
  // AddArc takes the box around the whole ellipse, so 9 is a diameter. In a view of 1000 by 600
  // the bottom right box starts at (991, 591). The arcs run clockwise and GDI+ joins them with
  // straight lines, so their order matters.
  const Gdiplus::REAL w = static_cast<Gdiplus::REAL>(GetWidth()), h = static_cast<Gdiplus::REAL>(GetHeight());
  Gdiplus::GraphicsPath clip;
  clip.AddArc(0.0f, 0.0f, 2.0f, 2.0f, 180.0f, 90.0f);
  clip.AddArc(w - 2, 0.0f, 2.0f, 2.0f, 270.0f, 90.0f);
  clip.AddArc(w - 9, h - 9, 9.0f, 9.0f, 0.0f, 90.0f);
  clip.AddArc(0.0f, h - 2, 2.0f, 2.0f, 90.0f, 90.0f);
  clip.CloseFigure();
  canvas.ClipPath(&clip);
}

void UIMainView::OnPostPaint(UICanvas& canvas) {
  if (!m_tabBar) return;
  // The border starts at the tab bar's lower edge and leaves the bar itself without one. The lines
  // lie on the last pixel inside the view: x = 999 for a width of 1000.
  const int b = m_tabBar->GetY() + m_tabBar->GetHeight();
  canvas.DrawLine(1, kBorderColor, GetWidth() - 1, b, GetWidth() - 1, GetHeight());
  canvas.DrawLine(1, kBorderColor, 0, GetHeight() - 1, GetWidth(), GetHeight() - 1);
  canvas.DrawLine(1, kBorderColor, 0, b, 0, GetHeight());
}

// Both services are stopped and their user data cleared before the pages go, so a late callback
// finds no view to work on. Replies still queued are discarded, since no page is left to take
// them.
void UIMainView::Destroy() {
  CloseSettingsDialog();
  CNetWork::Instance().Stop();
  NetWorkForVoice::Instance().Stop();
  CNetWork::Instance().m_pUserData = nullptr;
  NetWorkForVoice::Instance().m_pUserData = nullptr;
  m_chargePage = nullptr;
  m_callPage = nullptr;
  m_castPage = nullptr;
  m_minimizeButton = nullptr;
  m_closeButton = nullptr;
  m_settingsButton = nullptr;
  m_tabBar = nullptr;
  m_bottomPanel = nullptr;
  m_inbox.TakeAll();
  UIView::Destroy();
}
