/*
 * Runs two loops that use their event waits both as a pause and as a way out: a timeout means
 * another round, the stop event means leave. A stop travels two ways, as an event for those waits
 * and as m_stopSignal for the sockets. Start sets the window, the context and the events before it
 * makes the threads, and Stop closes events and sockets only after joining them, so neither thread
 * sees them change underneath it.
 */
#include "shell/console_workers.h"

#include "shell/console_messages.h"

#include <monitor/link_checks.h>
#include <monitor/net_work.h>
#include <net/protocol/voice_commands.h>
#include <win/clock.h>
#include <win/message_loop.h>
#include <win/sync.h>

namespace {

constexpr DWORD kSettingsPeriodMs = 2000, kLinkWaitMs = 3000, kLinkPauseMs = 1000, kRefreshDelayMs = 2000;
// About 6.9 days.
constexpr LONGLONG kPruneSeconds = 600000;

}  // namespace

bool ConsoleWorkers::Start(HWND frame, ConsoleContext& context) {
  m_frame = frame;
  m_context = &context;
  m_voiceSocket.SetSession(context.session);
  m_cloudSocket.SetSession(context.session);
  // Clears the signal a former Stop raised, which would otherwise cut the new run's exchanges
  // short.
  m_stopSignal.Reset();
  // Both events are manual-reset: one SetEvent on the stop event releases both threads and holds
  // for every later wait.
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_refreshEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_stopEvent || !m_refreshEvent) return false;
  m_settingsThread = std::thread([this] { RunSettings(); });
  m_linkThread = std::thread([this] { RunLink(); });
  return true;
}

void ConsoleWorkers::RequestIdleSeats(HWND requester) {
  // Stored before the event is set, so the link thread finds the requester when it wakes. A later
  // request replaces an earlier one.
  m_requester = requester;
  if (m_refreshEvent) SetEvent(m_refreshEvent);
}

void ConsoleWorkers::SignalStop() {
  m_stopSignal.Raise();
  if (m_stopEvent) SetEvent(m_stopEvent);
}

// The joinable and null tests make a second call harmless, which the destructor relies on after an
// explicit Stop.
void ConsoleWorkers::Stop() {
  SignalStop();
  if (m_settingsThread.joinable()) m_settingsThread.join();
  if (m_linkThread.joinable()) m_linkThread.join();
  for (HANDLE* event : {&m_stopEvent, &m_refreshEvent}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
  m_voiceSocket.Close();
  m_cloudSocket.Close();
}

void ConsoleWorkers::RunSettings() {
  // Counted from the thread's start, so the first trim is asked for only after more than 600000
  // seconds of running.
  LONGLONG lastPrune = ClockNowSeconds();
  do {
    CNetWork::Instance().PushCmdOnce(NetCmdItem::Make(CMD_QUERY_SYSSET));
    if (lastPrune + kPruneSeconds < ClockNowSeconds()) {
      lastPrune = ClockNowSeconds();
      PostMessageW(m_frame, WM_PRUNE_CALLS, 0, 0);
    }
  } while (WaitForSingleObject(m_stopEvent, kSettingsPeriodMs) == WAIT_TIMEOUT);
}

void ConsoleWorkers::CheckLinks() {
  const std::wstring& server = m_context->serverIp;
  const VoiceLinkCheck voice = CheckVoiceLink(m_voiceSocket, server, m_context->ports.voice);
  if (m_stopSignal.Raised()) return;  // a check cut short by the stop tells nothing
  // Without the voice service the voice end is reported down too. If the service was reached but
  // gave no voice end, nothing is posted about it and the frame keeps its last state.
  PostMessageW(m_frame, WM_VOICE_LINK_STATE, voice.reached, 0);
  if (!voice.reached)
    PostMessageW(m_frame, WM_VOICE_END_STATE, 0, 0);
  else if (voice.voiceEnd)
    PostMessageW(m_frame, WM_VOICE_END_STATE, voice.voiceEnd->up, static_cast<LPARAM>(voice.voiceEnd->ipv4));
  bool reached = false;
  const auto agent = CheckChargeAgentLink(m_cloudSocket, server, m_context->ports.cloud, reached);
  if (m_stopSignal.Raised()) return;
  if (!reached)
    PostMessageW(m_frame, WM_CHARGE_STATE, 0, 0);
  else if (agent)
    PostMessageW(m_frame, WM_CHARGE_STATE, *agent, 0);
}

// A quiet round is a 3 s wait, the checks and a 1 s pause. The idle seats are fetched on the first
// timeout only; after that, a request is needed.
void ConsoleWorkers::RunLink() {
  CheckLinks();
  bool first = true;
  // The stop event comes first because the wait reports the lowest signalled index, so a stop wins
  // over a pending refresh.
  const HANDLE events[] = {m_stopEvent, m_refreshEvent};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, kLinkWaitMs);
    if (woke == WAIT_TIMEOUT) {
      if (first) GetHostsFromCloud(m_cloudSocket, m_context->serverIp, m_context->ports.cloud, m_context->idleSeats);
      first = false;
      CheckLinks();
      if (WaitForSingleObject(m_stopEvent, kLinkPauseMs) != WAIT_TIMEOUT) return;
      CNetWork::Instance().PushCmdOnce(NetCmdItem::Make(CMD_QUERY_OFFLINE_CLIENTS));
    } else if (woke == WAIT_OBJECT_0 + 1) {
      GetHostsFromCloud(m_cloudSocket, m_context->serverIp, m_context->ports.cloud, m_context->idleSeats);
      if (WaitForSingleObject(m_stopEvent, kRefreshDelayMs) != WAIT_TIMEOUT) return;
      // Reset only after the fetch and the 2 s delay, so requests made meanwhile merge into this
      // one; the answer goes to the latest requester.
      ResetEvent(m_refreshEvent);
      PostMessageW(m_requester.load(), RegisterWindowMessageW(L"_nulldlg_refresh_data"), 0, 0);
    } else {
      return;
    }
  }
}
