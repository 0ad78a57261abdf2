/*
 * Decides whether a link that lost its connection may reconnect, repeating the console logon if
 * none has passed since the loss. Begin stores the logon data, Mark numbers a loss, and Admit
 * compares that number with m_passedAt. All numbers come from the one counter m_marks, so a larger
 * one is later whatever the clock does.
 */
#include <monitor/console_session.h>

#include <merix/log.h>

#include <algorithm>

void ConsoleSession::Begin(const std::wstring& server, WORD cloudPort, DWORD passwordNumber) {
  AutoLock lock(m_lock);
  m_begun = true;
  m_server = server;
  m_cloudPort = cloudPort;
  m_passwordNumber = passwordNumber;
  m_passedAt = ++m_marks;
  m_lastVerdict = LogonVerdict::Accepted;
}

std::uint64_t ConsoleSession::Mark() {
  AutoLock lock(m_lock);
  return ++m_marks;
}

bool ConsoleSession::Admit(std::uint64_t lostAt, int cancelFd) {
  std::uint64_t began = 0;
  std::wstring server;
  WORD port = 0;
  DWORD number = 0;
  {
    AutoLock lock(m_lock);
    // Example: a loss is marked 5, then another link's logon begins at 6 and passes. This link
    // finds 6 > 5 and needs no logon of its own.
    if (!m_begun || m_passedAt > lostAt) return true;
    // Numbered before the exchange starts, so a loss noted while it runs counts as later and asks
    // for another logon.
    began = ++m_marks;
    server = m_server;
    port = m_cloudPort;
    number = m_passwordNumber;
  }
  std::wstring storedText;
  // The lock is free during the network exchange, so Mark and Begin do not wait for the server.
  const LogonVerdict verdict = CheckLogon(server, port, number, storedText, cancelFd);
  AutoLock lock(m_lock);
  if (verdict == LogonVerdict::Accepted) {
    // Logons can overlap and finish out of order, so an older one must not move the mark back.
    m_passedAt = std::max(m_passedAt, began);
    ++m_relogons;
  }
  // Told once per change, not at every link's every try while the server is away.
  if (verdict != m_lastVerdict) {
    m_lastVerdict = verdict;
    const wchar_t* what = verdict == LogonVerdict::Accepted ? L"passed again, the links reconnect"
                          : verdict == LogonVerdict::Denied ? L"refused: the password no longer passes"
                                                            : L"not answered, the links wait";
    AfxLogWrite(AfxGetProgramLog(), L"ConsoleSession::Admit->the console logon %s.", what);
  }
  return verdict == LogonVerdict::Accepted;
}

int ConsoleSession::Relogons() {
  AutoLock lock(m_lock);
  return m_relogons;
}
