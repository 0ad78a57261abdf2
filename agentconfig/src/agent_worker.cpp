// The request queue, the worker that exchanges one request per pass with the billing agent, and
// the window thread's handling of each outcome.
#include "config_dialog.h"
#include "dialog_resources.h"
#include "host_facts.h"

#include <merix/config.h>
#include <merix/log.h>
#include <net/old_files.h>
#include <win/common_dialogs.h>
#include <win/controls.h>
#include <win/format.h>
#include <win/sync.h>

namespace agentconfig {
namespace {

// The longest the idle worker sleeps, and so the longest a queued request waits there if its
// signal was already reset.
constexpr DWORD kPassMs = 500;
// Added on every pass, so the 300000 threshold is first reached on pass 60, after about 30 seconds
// of idle passes.
constexpr DWORD kOldFilesStep = 5000;

std::wstring OrUnknown(const std::wstring& text) { return text.empty() ? L"未知错误" : text; }

}  // namespace

// Appends at the back, and PopRequest takes from the front, so requests leave in the order they
// were made. The event is set after the lock is released, so the woken worker does not run
// straight into it. Without an event the request just stays queued.
void CtolvaneconfigDlg::PushRequest(std::unique_ptr<AgentRequest> request) {
  {
    GuardedLock hold(m_queueLock);
    m_requests.push_back(std::move(request));
  }
  if (m_workEvent) ::SetEvent(m_workEvent);
}

// Null means nothing is queued, which is normal on a pass that the time-out woke.
std::unique_ptr<AgentRequest> CtolvaneconfigDlg::PopRequest() {
  GuardedLock hold(m_queueLock);
  if (m_requests.empty()) return nullptr;
  auto request = std::move(m_requests.front());
  m_requests.pop_front();
  return request;
}

DWORD CtolvaneconfigDlg::OnRunThread() {
  while (!m_quit) {
    const DWORD waited = ::WaitForSingleObject(m_workEvent, kPassMs);
    // A failed wait ends the thread; otherwise the loop would spin without pausing.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_TIMEOUT) break;
    m_oldFilesCounter += kOldFilesStep;
    if (m_oldFilesCounter >= 300000) DeleteOldFilesInDirs(m_oldFilesCounter);
    // Teardown raises m_quit before it sets the event, so a worker woken by it leaves here without
    // starting another exchange.
    if (m_quit) break;
    ProcessRequest();
  }
  return 0;
}

// Worker thread: exchanges the oldest request and hands the outcome to the window's thread.
void CtolvaneconfigDlg::ProcessRequest() {
  auto request = PopRequest();
  if (request) {
    ::PostMessageW(m_hWnd, WM_AGENT_WAITING, request->command, 0);
    // The exchange may block for minutes, so it runs with no lock held; the window's thread can
    // queue requests and take outcomes meanwhile.
    Outcome outcome{request->command, m_channel->Exchange(*request)};
    {
      GuardedLock hold(m_outcomeLock);
      m_outcomes.push_back(std::move(outcome));
    }
    ::PostMessageW(m_hWnd, WM_AGENT_OUTCOME, 0, 0);
  }
  ::ResetEvent(m_workEvent);
}

// One outcome per message: the next request's wait, posted between two outcomes, shows in order.
LRESULT CtolvaneconfigDlg::OnAgentOutcome(WPARAM, LPARAM) {
  Outcome outcome;
  {
    // The outcome leaves the queue before it is handled, and the lock is released first.
    // HandleOutcome may open a message box, whose own loop can dispatch the next outcome message
    // and enter this method again.
    GuardedLock hold(m_outcomeLock);
    if (m_outcomes.empty()) return 0;
    outcome = std::move(m_outcomes.front());
    m_outcomes.pop_front();
  }
  // After Teardown an outcome still queued is taken but changes nothing on the dialog.
  if (!m_tornDown) HandleOutcome(outcome);
  return 0;
}

// Sorts outcomes by who asked. The state queries run unprompted, so their failures go to the
// status line and both connections count as lost. The other commands report failure in a box and
// end by enabling the three action buttons. The wait display ends first, so it does not linger
// behind a box.
void CtolvaneconfigDlg::HandleOutcome(const Outcome& outcome) {
  EndWait();
  const bool stateQuery = outcome.command == CMD_DB_STATE || outcome.command == CMD_SERVER_STATE;
  if (!outcome.exchange.ok) {
    if (stateQuery) {
      m_dbConnected = m_serverConnected = false;
      // Without the billing interface no agent answers: that is the news, not the time-out. A
      // request that never left says why.
      SetRestStatus(outcome.exchange.sent && !BillingInterfaceRunning() ? kInterfaceNotRunning
                                                                        : outcome.exchange.StatusText());
      return;
    }
    Warn(outcome.exchange.error);
  } else {
    const BYTE* data = outcome.exchange.reply.data();
    const AgentReply reply = ReadReply(data, outcome.exchange.reply.size(), outcome.command);
    if (stateQuery) {
      HandleStateReply(outcome.command, reply);
      return;
    }
    // A reply with an unreadable body is only logged; the connection flags keep their values.
    if (reply.textValid)
      HandleQueuedReply(outcome.command, reply);
    else
      AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::ProcessRequest->reply 0x%X out of range", outcome.command);
  }
  // Reached after a failed exchange, an unreadable reply and a handled one alike, so no button
  // stays disabled; state queries have returned by now.
  for (int id : {IDC_TEST, IDC_APPLY, IDC_CONNECT}) EnableItem(id, true);
}

// The two queries form a chain: the server's state is asked for only once the database is reported
// connected.
void CtolvaneconfigDlg::HandleStateReply(DWORD command, const AgentReply& reply) {
  if (command == CMD_DB_STATE) {
    m_dbConnected = reply.command == RESULT_DB_CONNECTED;
    ShowDbState();
    if (m_dbConnected) PushRequest(MakeRequest(CMD_SERVER_STATE));
    return;
  }
  // A connected answer whose address could not be read counts as not connected, as there would be
  // no address to show.
  m_serverConnected = reply.command == RESULT_SERVER_CONNECTED && reply.textValid;
  m_serverAddress = m_serverConnected ? reply.text : L"";
  ShowServerState();
}

// Acts on the result in the body, since the header just echoes the request. A result that no
// branch names leaves the flags as they were, and the display is refreshed from them.
void CtolvaneconfigDlg::HandleQueuedReply(DWORD command, const AgentReply& reply) {
  switch (command) {
    case CMD_APPLY_SETTINGS:
      if (reply.result == RESULT_APPLIED) {
        m_dbConnected = true;
      } else if (reply.result == RESULT_APPLY_FAILED) {
        m_dbConnected = false;
        Warn(FormatWide(L"连接数据库失败(%s)\r\n错误:%s", m_settings.name.c_str(), OrUnknown(reply.text).c_str()));
      }
      ShowDbState();
      EnableItem(IDC_APPLY, true);
      break;
    // A test leaves m_dbConnected alone: it concerns the values tried, labelled by m_testLabel,
    // not the settings applied.
    case CMD_TEST_CONNECTION:
      if (reply.result == RESULT_DB_CONNECTED)
        Tell(FormatWide(L"连接数据库成功(%s)", m_testLabel.c_str()), MB_OK);
      else
        Warn(FormatWide(L"连接数据库失败(%s)\r\n错误:%s", m_testLabel.c_str(), OrUnknown(reply.text).c_str()));
      EnableItem(IDC_TEST, true);
      break;
    case CMD_CONNECT_SERVER:
      if (reply.result == RESULT_SERVER_CONNECTED) {
        m_serverConnected = true;
        m_serverAddress = reply.text;
        AddServerAddress(reply.text);
        // Kept in the settings as well as in the configuration, so ForgetServerAddress will not
        // remove this address from the list.
        m_settings.serverip = reply.text;
        AfxSetConfigString(L"config", L"serverip", reply.text.c_str());
      } else if (reply.result == RESULT_SERVER_FAILED) {
        m_serverConnected = false;
        Warn(L"连接Qelvo网吧服务器失败！");
      }
      ShowServerState();
      EnableItem(IDC_CONNECT, true);
      break;
    case CMD_DISCONNECT_SERVER:
      m_serverConnected = false;
      ShowServerState();
      EnableItem(IDC_CONNECT, true);
      break;
    default:
      break;
  }
}

void CtolvaneconfigDlg::ShowDbState() {
  // Product 6 is shown under a fixed file name instead of the configured database name.
  const std::wstring name = m_settings.Product() == 6 ? L"NetHouseSer.mdb" : m_settings.name;
  const std::wstring status = FormatWide(m_dbConnected ? L"连接数据库成功(%s)" : L"连接数据库失败(%s)", name.c_str());
  SetRestStatus(status);
  AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::ShowDbState->%s", status.c_str());
}

// Redraws the server row from m_serverConnected, so callers set the flag and address first. When
// connected, the address list gives way to a label and the button offers to disconnect. The log
// line reads the label back and therefore comes last.
void CtolvaneconfigDlg::ShowServerState() {
  if (m_serverConnected) {
    ShowItem(IDC_SERVER_ADDRESS, false);
    SetItemText(IDC_SERVER_LABEL, FormatWide(L"连接Qelvo服务成功(%s)", m_serverAddress.c_str()));
    SetItemText(IDC_CONNECT, L"断开");
  } else {
    ShowItem(IDC_SERVER_ADDRESS, true);
    SetItemText(IDC_CONNECT, L"连接");
    SetItemText(IDC_SERVER_LABEL, L"Qelvo服务器:");
  }
  EnableItem(IDC_CONNECT, true);
  AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::ShowServerState->%s", ItemText(IDC_SERVER_LABEL).c_str());
}

// Whole addresses are compared: 192.168.1.1 is added beside 192.168.1.10.
void CtolvaneconfigDlg::AddServerAddress(const std::wstring& address) {
  // Starting at -1 makes the search cover the list from its first entry.
  if (SendItem(IDC_SERVER_ADDRESS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(address.c_str())) == CB_ERR) {
    SendItem(IDC_SERVER_ADDRESS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(address.c_str()));
    AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::AddServerAddress->%s", address.c_str());
  }
}

// A server that stopped announcing itself leaves the list, unless it is the stored or the
// connected one.
void CtolvaneconfigDlg::ForgetServerAddress(const std::wstring& address) {
  if (address == m_settings.serverip || address == m_serverAddress) return;
  const LRESULT index = SendItem(IDC_SERVER_ADDRESS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(address.c_str()));
  // An address that is not listed has no index to delete.
  if (index == CB_ERR) return;
  SendItem(IDC_SERVER_ADDRESS, CB_DELETESTRING, static_cast<WPARAM>(index));
  AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::ForgetServerAddress->%s", address.c_str());
}

}  // namespace agentconfig
