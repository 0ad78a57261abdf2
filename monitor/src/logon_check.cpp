/*
 * Asks the server whether a password number passes. CheckLogon does so on the calling thread,
 * while LogonChecker runs it on a detached worker. The worker stores its result under the
 * attempt's number and then calls report, after which Take hands over the stored text. Starting a
 * new attempt makes the earlier ones void.
 */
#include <monitor/logon_check.h>

#include <merix/log.h>
#include <merix/numbers.h>
#include <monitor/console_socket.h>
#include <net/package.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

// Owned jointly by the checker and its workers, so a worker that ends after the checker is gone
// still has a valid mutex and map.
struct LogonChecker::Shared {
  std::mutex mutex;
  DWORD latest = 0;
  std::map<DWORD, LogonAttemptResult> results;
};

DWORD TypedPasswordNumber(const std::wstring& password) {
  std::u16string units(password.begin(), password.end());
  // The length is in bytes of 16-bit units, not in wchar_t, which is wider on Linux: "abc" counts
  // as 6.
  return AfxPasswordNumber(0, units.data(), static_cast<int>(units.size() * 2));
}

LogonVerdict CheckLogon(const std::wstring& server, WORD port, DWORD passwordNumber, std::wstring& storedText,
                        int cancelFd) {
  // This socket gets no session, so its ConnectServer skips Admit. Otherwise Admit, which calls
  // this function, would call itself again.
  ConsoleSocket socket(cancelFd);
  if (socket.ConnectServer(server.c_str(), port) != 0) {
    AfxLogWrite(AfxGetProgramLog(), L"CCfgDlg::SendLogon->connect fail.");
    return LogonVerdict::Failed;
  }
  BYTE request[PACKAGE_HEADER_SIZE + 4];
  package out;
  out.Init(request, sizeof request, merix::CMD_GET_CLIENT_PWD, 0);
  out.WriteU32(passwordNumber);
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  if (!socket.ExeCmd2(out.Length(), request, reply, length) || !reply) return LogonVerdict::Failed;
  package in(reply.get(), length);
  if (!in.IsStatusOk()) return LogonVerdict::Failed;
  try {
    // A zero byte is the server's refusal. A reply too short to read ends as Failed instead, so a
    // broken answer is not taken for a wrong password. storedText is written just when the logon
    // is accepted.
    if (in.ReadByte() == 0) return LogonVerdict::Denied;
    wchar_t text[40];
    in.ReadWStr40(text);
    storedText = text;
  } catch (const std::out_of_range&) {
    return LogonVerdict::Failed;
  }
  return LogonVerdict::Accepted;
}

LogonChecker::LogonChecker() : m_shared(std::make_shared<Shared>()) {}

DWORD LogonChecker::Start(const std::wstring& server, WORD port, DWORD passwordNumber, Report report) {
  const DWORD attempt = ++m_nextAttempt;
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->latest = attempt;  // an older attempt that still reports is superseded
    m_shared->results.clear();
  }
  // Detached: the worker owns what it uses, so no window ever joins a connecting worker. Its
  // exchange ends within the socket's own time-outs.
  std::thread([shared = m_shared, report = std::move(report), server, port, passwordNumber, attempt] {
    LogonAttemptResult result;
    result.verdict = CheckLogon(server, port, passwordNumber, result.storedText);
    // Copied out because result is moved into the map before report needs the verdict.
    const LogonVerdict verdict = result.verdict;
    {
      std::lock_guard lock(shared->mutex);
      // A superseded attempt ends silently, with neither a result nor a report.
      if (attempt != shared->latest) return;
      shared->results[attempt] = std::move(result);
    }
    // Called with the result stored and the mutex released, so report may itself call Take.
    report(attempt, verdict);
  }).detach();
  return attempt;
}

// Works once per attempt, since taking a result clears the map. False means the attempt is
// unfinished, superseded or already taken.
bool LogonChecker::Take(DWORD attempt, LogonAttemptResult& result) {
  std::lock_guard lock(m_shared->mutex);
  auto found = m_shared->results.find(attempt);
  if (found == m_shared->results.end()) return false;
  result = std::move(found->second);
  m_shared->results.clear();
  return true;
}
