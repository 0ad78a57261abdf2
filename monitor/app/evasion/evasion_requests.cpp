/*
 * Talks to the server for the evasion page, so that the page's thread never waits. A sender thread
 * takes operations from a queue one at a time, exchanges packages over one TCP connection and
 * stores the answers; a listener thread takes lists pushed over UDP and queues a periodic refresh.
 * Rows, results and the queue each have their own lock, and the page fetches copies after m_notify
 * has told it of a change. Start must come before any operation can run, and Stop joins both
 * threads before it closes what they use.
 */
#include "evasion/evasion_requests.h"

#include <merix/log.h>
#include <merix/package_header.h>
#include <monitor/net_work.h>
#include <monitor/udp_listen_socket.h>
#include <monitor/seat_power.h>
#include <monitor/time_texts.h>
#include <net/old_files.h>
#include <net/protocol/cloud_commands.h>
#include <win/clock.h>
#include <win/sync.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

using merix::CMD_ADD_WHITEUSER;
using merix::CMD_CLEAR_EVASION_HISTORY;
using merix::CMD_DELETE_WHITEUSER;
using merix::CMD_QUERY_EVASION;
using merix::CMD_QUERY_EVASION_HISTORY;
using merix::CMD_QUERY_WHITEUSER;

namespace {

constexpr DWORD kQueuedWaitMs = 500, kTurnWaitMs = 2000, kListenWaitMs = 2000, kRefreshMs = 5000;
constexpr DWORD kHousekeepingStepMs = 5000, kHousekeepingEveryMs = 300000;

void Log(const wchar_t* text) { AfxLogWrite(AfxGetProgramLog(), L"%s", text); }

}  // namespace

bool IsEvasionPush(const BYTE* data, DWORD received) {
  // The size is tested before the header is copied, or a short datagram would be read past its
  // end. The length in the header must equal the bytes received, so a cut-off package is refused.
  if (received < PACKAGE_HEADER_SIZE) return false;
  PackageHeader header;
  std::memcpy(&header, data, sizeof header);
  return header.length == received && header.magic == PACKAGE_MAGIC && header.command == CMD_QUERY_EVASION;
}

// The address list is parsed from m_endpoints because the parameter has been moved from by then;
// m_endpoints must therefore be declared before m_pushSources in the class.
EvasionRequests::EvasionRequests(EvasionEndpoints endpoints, Notify notify)
    : m_endpoints(std::move(endpoints)),
      m_pushSources(SocketEx::ParseIpList(m_endpoints.serverIp.c_str())),
      m_notify(std::move(notify)) {
  m_socket.SetSession(m_endpoints.session);
}

void EvasionRequests::Start() {
  // A second call while the sender exists does nothing; assigning to a running std::thread would
  // end the program.
  if (m_sender.joinable()) return;
  // Both events are manual-reset. The stop event has to stay set for every wait that looks at it,
  // and the queued event has to get the sender through both of its waits.
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_queuedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_stopEvent || !m_queuedEvent) return;
  m_sender = std::thread([this] { RunSender(); });
  // Bound here, so that the port is known and taken once Start returns.
  m_pushSocket = BindUdpListener(m_endpoints.pushPort);
  // Without the port the sender goes on and the staff's operations still work, but there are no
  // pushed lists and no periodic refresh, since the listener does both.
  if (m_pushSocket < 0) {
    AfxLogWrite(AfxGetProgramLog(), L"tolvanemonitor start error.<error:%d>", errno);
    return;
  }
  m_boundPushPort = BoundUdpPort(m_pushSocket);
  m_listener = std::thread([this] { RunListener(); });
}

void EvasionRequests::Stop() {
  // The signal ends the waits on a descriptor, the listener's poll and the wait for a seat's
  // agent; the event ends the sender's waits. Both are needed, as neither kind of wait sees the
  // other.
  m_stopSignal.Raise();
  if (m_stopEvent) SetEvent(m_stopEvent);
  if (m_listener.joinable()) m_listener.join();
  if (m_queuedEvent) SetEvent(m_queuedEvent);
  m_quit = true;
  if (m_sender.joinable()) m_sender.join();
  // The listener polls this descriptor, so it is closed only after the thread has been joined.
  if (m_pushSocket >= 0) close(m_pushSocket);
  m_pushSocket = -1;
  {
    AutoLock lock(m_queueLock);
    m_queue.clear();
  }
  // No worker is left to use the handles. Setting them to null makes a later QueueCmd skip
  // SetEvent, and a second Stop finds nothing to close.
  for (HANDLE* event : {&m_queuedEvent, &m_stopEvent}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
  {
    AutoLock lock(m_currentLock);
    m_current.clear();
  }
  AutoLock lock(m_historyLock);
  m_history.clear();
}

// The page calls this, and so does the sender itself after adding to the white list. The lock is
// released before the event is set, so the woken sender does not run into it.
void EvasionRequests::QueueCmd(EvasionOp op) {
  {
    AutoLock lock(m_queueLock);
    m_queue.push_back(std::move(op));
  }
  if (m_queuedEvent) SetEvent(m_queuedEvent);
}

void EvasionRequests::QueuePeriodicRefresh() {
  {
    AutoLock lock(m_queueLock);
    // At most one periodic refresh waits in the queue, so a slow server does not let them pile up.
    if (std::any_of(m_queue.begin(), m_queue.end(), [](const EvasionOp& op) { return op.periodic; })) return;
    EvasionOp refresh(EVASION_OP_LIST_CURRENT);
    refresh.periodic = true;
    m_queue.push_back(std::move(refresh));
  }
  if (m_queuedEvent) SetEvent(m_queuedEvent);
}

std::optional<EvasionOp> EvasionRequests::PopCmd() {
  AutoLock lock(m_queueLock);
  if (m_queue.empty()) return std::nullopt;
  // What the staff asked for overtakes the periodic refresh, and otherwise the order of arrival
  // holds: from refresh, restart, shutdown come restart, shutdown, refresh.
  auto next = std::find_if(m_queue.begin(), m_queue.end(), [](const EvasionOp& op) { return !op.periodic; });
  if (next == m_queue.end()) next = m_queue.begin();
  EvasionOp op = std::move(*next);
  m_queue.erase(next);
  return op;
}

size_t EvasionRequests::QueuedCount() {
  AutoLock lock(m_queueLock);
  return m_queue.size();
}

void EvasionRequests::NotifyList(EvasionUpdate update) {
  // The exchange returns the old mark, so only the first store since the page's last TakingList
  // sends a message. Three pushes before the page gets round to it give one message, and the page
  // then reads the newest rows.
  if (!m_listTold[static_cast<int>(update)].exchange(true)) m_notify(update);
}

void EvasionRequests::TakingList(EvasionUpdate update) {
  // White list results have no mark to clear: HandOver announces each of them.
  if (update != EvasionUpdate::WhiteList) m_listTold[static_cast<int>(update)] = false;
}

std::vector<EvasionRow> EvasionRequests::CurrentRows() {
  // The caller gets a copy made under the lock, because a worker may replace the rows at any
  // moment.
  AutoLock lock(m_currentLock);
  return m_current;
}

std::vector<EvasionRow> EvasionRequests::HistoryRows() {
  AutoLock lock(m_historyLock);
  return m_history;
}

void EvasionRequests::SortHistory(int column, bool descending) {
  AutoLock lock(m_historyLock);
  // The order lasts until the next history from the server replaces the rows.
  SortEvasionRows(m_history, column, descending);
}

std::vector<WhiteListResult> EvasionRequests::TakeWhiteListResults() {
  AutoLock lock(m_resultLock);
  // Takes the results and leaves an empty vector in one step under the lock, so no result is
  // delivered twice.
  return std::exchange(m_results, {});
}

void EvasionRequests::RunSender() {
  DWORD last = GetTickCount(), counter = 0;
  const HANDLE events[] = {m_stopEvent, m_queuedEvent};
  while (!m_quit) {
    // One operation per turn: a backlog drains at one every 2.5 s unless new ones wake the turn.
    DWORD woke = WaitForMultipleObjects(2, events, FALSE, kQueuedWaitMs);
    // When both events are set the lowest index is reported, so the stop comes before any queued
    // work.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    // The queued event is still set here, so a new operation passes both waits at once. Without
    // one a turn lasts 500 + 2000 ms.
    woke = WaitForMultipleObjects(2, events, FALSE, kTurnWaitMs);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (std::optional<EvasionOp> op = PopCmd()) {
      // An exception that left the thread function would end the whole program; here it costs one
      // operation.
      try {
        Execute(*op);
      } catch (const std::exception& error) {
        AfxLogWrite(AfxGetProgramLog(), L"CChargeView::OnSendThread catch!(%d: %S)", op->op, error.what());
      }
    }
    // The event is cleared even if operations remain. They are not lost: the next turns reach them
    // when both waits time out.
    ResetEvent(m_queuedEvent);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it is 512 ms.
    if (GetTickCount() - last > kHousekeepingStepMs) {
      last = GetTickCount();
      counter += kHousekeepingStepMs;
      if (counter >= kHousekeepingEveryMs) DeleteOldFilesInDirs(counter, m_stopEvent);
    }
  }
  Log(L"CChargeView::OnSendThread quit!");
}

void EvasionRequests::Execute(const EvasionOp& op) {
  switch (op.op) {
    case EVASION_OP_LIST_CURRENT:
      ListEvasioning();
      break;
    case EVASION_OP_LIST_HISTORY:
      GetListEvasionHistory();
      break;
    case EVASION_OP_ADD_WHITE: {
      std::vector<std::wstring> entries;
      SplitWString(op.text, L'|', entries);
      AddWhiteUser(entries);
      break;
    }
    case EVASION_OP_DEL_WHITE:
      DelWhiteUser(op.text);
      break;
    case EVASION_OP_LIST_WHITE:
      GetWhiteUserList();
      break;
    case EVASION_OP_CLEAR_HISTORY:
      ClearHis(op.listShowsRows);
      break;
    case EVASION_OP_RESTART:
    case EVASION_OP_SHUTDOWN:
      SendSeatPower(op.ipv4, op.op == EVASION_OP_RESTART);
      break;
    default:
      break;
  }
}

// Sends one command and returns the whole reply, header included. A failed connection, a missing
// or short reply and a status that is not OK all come back as nullopt, so callers cannot tell them
// apart. Null names send no body; an empty vector would send a count of 0.
std::optional<std::vector<BYTE>> EvasionRequests::Exchange(DWORD command, const std::vector<std::wstring>* names,
                                                           const wchar_t* connectFailure) {
  // The connection is made on first use and kept for later commands; it is tried again here
  // whenever the socket is found closed.
  if (!m_socket.IsOpen() && m_socket.ConnectServer(m_endpoints.serverIp.c_str(), m_endpoints.cloudPort) != 0) {
    if (connectFailure) Log(connectFailure);
    return std::nullopt;
  }
  std::vector<BYTE> request(PACKAGE_BUFFER_SIZE);
  package writer;
  writer.Init(request.data(), command, 0);
  if (names) {
    writer.WriteU32(static_cast<DWORD>(names->size()));
    for (const std::wstring& name : *names) writer.WriteWStrN(name.c_str(), static_cast<DWORD>(name.size()));
  }
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  if (!m_socket.ExeCmd2(writer.Length(), request.data(), reply, length) || !reply || length < PACKAGE_HEADER_SIZE)
    return std::nullopt;
  std::vector<BYTE> bytes(reply.get(), reply.get() + length);
  if (!package(bytes.data(), length).IsStatusOk()) return std::nullopt;
  return bytes;
}

// Both threads come here, the sender with a reply and the listener with a push, so the member rows
// are touched only under the lock.
bool EvasionRequests::StoreCurrentList(package& reader) {
  CurrentEvasions list;
  try {
    // Read into a local list first: a package that cannot be read leaves the rows and counts as
    // they were.
    list = ReadCurrentEvasions(reader);
  } catch (const std::exception&) {
    AfxLogNoise(AfxGetProgramLog(), L"CtolvanemonitorDlg::OnListEvasioning catch!");
    return false;
  }
  // Counted before the move below empties the vector.
  const DWORD count = static_cast<DWORD>(list.rows.size());
  {
    AutoLock lock(m_currentLock);
    m_current = std::move(list.rows);
  }
  m_historyCount = list.historyCount;
  m_currentCount = count;
  // The message goes out last, when the rows and both counts are in place for the page to read.
  NotifyList(EvasionUpdate::Current);
  return true;
}

bool EvasionRequests::ListEvasioning() {
  std::optional<std::vector<BYTE>> reply = Exchange(CMD_QUERY_EVASION, nullptr, nullptr);
  if (!reply) return false;
  m_currentTab = true;
  package reader(reply->data(), static_cast<DWORD>(reply->size()));
  return StoreCurrentList(reader);
}

bool EvasionRequests::GetListEvasionHistory() {
  std::optional<std::vector<BYTE>> reply =
      Exchange(CMD_QUERY_EVASION_HISTORY, nullptr, L"CtolvanemonitorDlg::GetListEvasionHistory->connect fail.");
  if (!reply) return false;
  package reader(reply->data(), static_cast<DWORD>(reply->size()));
  EvasionHistory history;
  try {
    history = ReadEvasionHistory(reader);
  } catch (const std::exception&) {
    Log(L"CtolvanemonitorDlg::GetListEvasionHistory catch!");
    return false;
  }
  {
    AutoLock lock(m_historyLock);
    m_history = std::move(history.rows);
  }
  // The history reply also carries the number of current evasions, so both tab captions are
  // brought up to date by it.
  m_currentCount = history.currentCount;
  m_historyCount = history.count;
  NotifyList(EvasionUpdate::History);
  return true;
}

// Each result answers one operation, so results are collected and announced singly, where a list
// only needs its newest state shown.
void EvasionRequests::HandOver(WhiteListResult result) {
  {
    AutoLock lock(m_resultLock);
    m_results.push_back(std::move(result));
  }
  m_notify(EvasionUpdate::WhiteList);
}

bool EvasionRequests::AddWhiteUser(const std::vector<std::wstring>& entries) {
  if (entries.empty()) return false;
  WhiteListResult result;
  result.code = EVASION_OP_ADD_WHITE;
  // The names go into the result before the exchange, so a failure can also say which names it
  // concerns.
  result.names = WhiteNamesOfEntries(entries);
  std::optional<std::vector<BYTE>> reply =
      Exchange(CMD_ADD_WHITEUSER, &result.names, L"CtolvanemonitorDlg::AddWhiteUser->connect fail.");
  if (!reply) {
    result.failure = L"服务器无应答";
    HandOver(std::move(result));
    return false;
  }
  try {
    package reader(reply->data(), static_cast<DWORD>(reply->size()));
    result.records = ReadAddedWhiteUsers(reader);
    result.ok = true;
  } catch (const std::exception&) {
    Log(L"AddWhiteUserDlg::OnReply catch!(1127)");
    // Reading may have failed part way; no half-read records go to the dialog.
    result.records.clear();
    result.failure = L"服务器的应答无法读取";
  }
  // Kept aside because the result is moved away in the next step.
  const bool ok = result.ok;
  HandOver(std::move(result));
  // Seats just put on the white list can change the current list, so it is asked for again. It
  // goes through the queue and takes its turn behind operations already waiting.
  if (ok) QueueCmd(EvasionOp(EVASION_OP_LIST_CURRENT));
  return ok;
}

bool EvasionRequests::DelWhiteUser(const std::wstring& text) {
  WhiteListResult result;
  result.code = EVASION_OP_DEL_WHITE;
  SplitWString(text, L'|', result.names);
  // With no names there is nothing to ask the server, and no result is handed over either.
  if (result.names.empty()) return false;
  std::optional<std::vector<BYTE>> reply =
      Exchange(CMD_DELETE_WHITEUSER, &result.names, L"CChargeView::DelWhiteUser->connect fail.");
  const bool ok = reply.has_value();
  result.ok = ok;
  if (!ok) result.failure = L"服务器无应答";
  HandOver(std::move(result));
  return ok;
}

bool EvasionRequests::GetWhiteUserList() {
  std::optional<std::vector<BYTE>> reply =
      Exchange(CMD_QUERY_WHITEUSER, nullptr, L"CtolvanemonitorDlg::DelWhiteUser->connect fail.");
  // A failure here hands over no result, unlike adding and deleting, so the dialog keeps the rows
  // it shows.
  if (!reply) return false;
  WhiteListResult result;
  result.code = EVASION_OP_LIST_WHITE;
  try {
    package reader(reply->data(), static_cast<DWORD>(reply->size()));
    result.records = ReadWhiteUsers(reader);
  } catch (const std::exception&) {
    Log(L"AddWhiteUserDlg::OnReply catch!(1129)");
    return false;
  }
  result.ok = true;
  HandOver(std::move(result));
  return true;
}

bool EvasionRequests::ClearHis(bool listShowsRows) {
  // The flag was read from the list on the page's thread when the button was clicked; with no rows
  // shown the server is not asked.
  if (!listShowsRows) return false;
  if (!Exchange(CMD_CLEAR_EVASION_HISTORY, nullptr, L"CtolvanemonitorDlg::ClearHis->connect fail.")) return false;
  {
    AutoLock lock(m_historyLock);
    m_history.clear();
  }
  m_historyCount = 0;
  // Called directly, not through NotifyList, so the clearing is announced even while an earlier
  // history message is still waiting.
  m_notify(EvasionUpdate::History);
  return true;
}

void EvasionRequests::SendSeatPower(DWORD ipv4, bool restart) {
  // The agent's answer, or its silence, changes nothing; a stop ends the wait for it.
  RequestSeatPower(ipv4, restart ? SeatPowerAction::Restart : SeatPowerAction::ShutDown, m_endpoints.seatPort,
                   m_stopSignal.Fd());
}

void EvasionRequests::OnPushDatagram(const BYTE* data, DWORD length, DWORD sender) {
  // The format is tested first, so the log below mentions only real evasion lists from other
  // senders and not every stray datagram.
  if (!IsEvasionPush(data, length)) return;
  // Anyone on the network can send to this port: only the server logged on to may replace the list.
  if (!IsPushSource(m_pushSources, sender)) {
    AfxLogNoise(AfxGetProgramLog(), L"CChargeView::Run->evasion list from %s ignored.", DottedAddress(sender).c_str());
    return;
  }
  std::vector<BYTE> copy(data, data + length);
  package reader(copy.data(), length);
  StoreCurrentList(reader);
}

void EvasionRequests::RunListener() {
  auto buffer = std::make_unique<BYTE[]>(PACKAGE_BUFFER_SIZE);
  pollfd waits[] = {{m_pushSocket, POLLIN, 0}, {m_stopSignal.Fd(), POLLIN, 0}};
  DWORD last = GetTickCount();
  for (;;) {
    const int ready = poll(waits, 2, kListenWaitMs);
    // A signal that interrupts the poll is no failure, and the wait simply starts again.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || waits[1].revents || WaitForSingleObject(m_stopEvent, 0) != WAIT_TIMEOUT) break;
    // The time is looked at only when poll returns. On a quiet network that is after 2, 4 and 6 s,
    // so the refresh is queued at about 6 s; datagrams bring it closer to 5.
    if (GetTickCount() - last > kRefreshMs) {
      last = GetTickCount();
      // Only the current list is refreshed by the clock; with the history selected nothing is
      // queued.
      if (m_currentTab) QueuePeriodicRefresh();
    }
    if (!(waits[0].revents & POLLIN)) continue;
    // One datagram that cannot be handled is logged and the loop goes on, so later pushes and
    // refreshes still come through.
    try {
      sockaddr_in sender{};
      socklen_t senderSize = sizeof sender;
      const ssize_t received = recvfrom(m_pushSocket, buffer.get(), PACKAGE_BUFFER_SIZE, 0,
                                        reinterpret_cast<sockaddr*>(&sender), &senderSize);
      // An error gives -1 and an empty datagram 0; both are passed over before the value is turned
      // into an unsigned length.
      if (received > 0) OnPushDatagram(buffer.get(), static_cast<DWORD>(received), sender.sin_addr.s_addr);
    } catch (const std::exception&) {
      Log(L"Udp Thread Process Error.");
    }
  }
}
