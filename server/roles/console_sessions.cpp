/*
 * Keeps, for each address, its number of open links and whether a console logged on from it. A
 * logon makes the address a console; it remains one while a link is open or the grace time since
 * the logon runs. No timer ends this: the lapse is worked out when a link opens or IsConsole asks.
 */
#include <server/roles/console_sessions.h>

namespace merix {

bool ConsoleSessions::StillConsole(Address& address, DWORD now) {
  if (!address.console) return false;
  // A clock set back counts as no time passed.
  const bool graceOver = now >= address.lastLogon && now - address.lastLogon >= kLogonGraceSeconds;
  if (address.openLinks == 0 && graceOver) address.console = false;
  return address.console;
}

// Drops an entry that holds neither a link nor a console mark, so passing addresses do not pile
// up. The caller holds the lock.
void ConsoleSessions::Forget(DWORD ip) {
  const auto it = m_addresses.find(ip);
  if (it != m_addresses.end() && it->second.openLinks == 0 && !it->second.console) m_addresses.erase(it);
}

void ConsoleSessions::LinkOpened(DWORD ip, DWORD now) {
  AutoLock lock(m_lock);
  Address& address = m_addresses[ip];
  // A link that opens after the console's time ran out does not bring it back.
  StillConsole(address, now);
  ++address.openLinks;
}

void ConsoleSessions::LinkClosed(DWORD ip) {
  AutoLock lock(m_lock);
  const auto it = m_addresses.find(ip);
  if (it == m_addresses.end() || it->second.openLinks == 0) return;
  --it->second.openLinks;
  Forget(ip);
}

void ConsoleSessions::LoggedOn(DWORD ip, DWORD now) {
  AutoLock lock(m_lock);
  Address& address = m_addresses[ip];
  address.console = true;
  address.lastLogon = now;
}

bool ConsoleSessions::IsConsole(DWORD ip, DWORD now) {
  AutoLock lock(m_lock);
  const auto it = m_addresses.find(ip);
  if (it == m_addresses.end()) return false;
  const bool console = StillConsole(it->second, now);
  Forget(ip);
  return console;
}

}  // namespace merix
