// The console's logon as its links to the main server's services keep it alive. The services take
// console commands only from an address that passed the logon (cloud service command 3335) while
// one of its links is open or shortly after; a hub that restarted knows no console. So a link that
// lost its connection passes the logon again, silently, before it connects anew: with the number
// of the password the console logged on with, kept in memory alone and never written to a log.
//
// Links that lose their connections together share one logon: a logon that began after a link's
// loss admits it. The logon runs on the worker that reconnects, on a socket of its own; no lock
// is held across it.
#pragma once

#include <monitor/logon_check.h>
#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include <cstdint>
#include <string>

class ConsoleSession {
 public:
  // The logon dialog's check passed with this password number against this server.
  void Begin(const std::wstring& server, WORD cloudPort, DWORD passwordNumber);
  // A point in the session's order of events: a link takes one when it loses its connection.
  std::uint64_t Mark();
  // Workers only (it may exchange with the cloud service): true when a link that lost its
  // connection at the mark (0: it never had one) may connect now, because a logon began since
  // and passed, this call's own or another link's. A readable cancel descriptor ends the logon's
  // exchange at once. Before Begin every link is admitted.
  bool Admit(std::uint64_t lostAt, int cancelFd);
  // Logons passed again since Begin.
  int Relogons();

 private:
  CriticalSectionEx m_lock;  // never held across the network
  bool m_begun GUARDED_BY(m_lock) = false;
  std::wstring m_server GUARDED_BY(m_lock);
  WORD m_cloudPort GUARDED_BY(m_lock) = 0;
  DWORD m_passwordNumber GUARDED_BY(m_lock) = 0;
  std::uint64_t m_marks GUARDED_BY(m_lock) = 0;
  std::uint64_t m_passedAt GUARDED_BY(m_lock) = 0;  // the mark at which the latest logon that passed began
  int m_relogons GUARDED_BY(m_lock) = 0;
  LogonVerdict m_lastVerdict GUARDED_BY(m_lock) = LogonVerdict::Accepted;
};
