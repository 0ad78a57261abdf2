// The addresses that passed the console logon, shared by the two services of the plug-in (the
// logon is checked by the cloud service, the voice service trusts it). An address stays a console
// while one of its links to either service is open, or for 60 s after its last logon; once it has
// had no link past those 60 s it must log on again.
#pragma once

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include <unordered_map>

namespace merix {

class ConsoleSessions {
 public:
  static constexpr DWORD kLogonGraceSeconds = 60;

  // Times are seconds of the system's clock.
  void LinkOpened(DWORD ip, DWORD now) EXCLUDES(m_lock);
  void LinkClosed(DWORD ip) EXCLUDES(m_lock);
  void LoggedOn(DWORD ip, DWORD now) EXCLUDES(m_lock);
  bool IsConsole(DWORD ip, DWORD now) EXCLUDES(m_lock);

 private:
  struct Address {
    DWORD openLinks = 0;
    bool console = false;
    DWORD lastLogon = 0;
  };

  // False when the console's time has run out with no link open; the address is then forgotten
  // as a console.
  bool StillConsole(Address& address, DWORD now) REQUIRES(m_lock);
  void Forget(DWORD ip) REQUIRES(m_lock);

  CriticalSectionEx m_lock;
  std::unordered_map<DWORD, Address> m_addresses GUARDED_BY(m_lock);
};

}  // namespace merix
