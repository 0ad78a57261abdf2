#include <server/roles/console_sessions.h>

#include <iterator>

namespace merix {

namespace {

DWORD MinuteOf(DWORD now) { return now / 60; }

}  // namespace

bool ConsoleSessions::StillConsole(Address& address, DWORD now) {
  if (!address.console) return false;
  // A clock set back counts as no time passed.
  const bool graceOver = now >= address.lastLogon && now - address.lastLogon >= kLogonGraceSeconds;
  if (address.openLinks == 0 && graceOver) address.console = false;
  return address.console;
}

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

bool ConsoleSessions::HasRoomFor(DWORD ip, DWORD minute) {
  if (m_misses.size() < kMostCountedAddresses || m_misses.contains(ip)) return true;
  // Counts of minutes that are over no longer matter.
  for (auto it = m_misses.begin(); it != m_misses.end();)
    it = it->second.minute == minute ? std::next(it) : m_misses.erase(it);
  return m_misses.size() < kMostCountedAddresses;
}

bool ConsoleSessions::LogonBlocked(DWORD ip, DWORD now) {
  AutoLock lock(m_lock);
  const DWORD minute = MinuteOf(now);
  if (!HasRoomFor(ip, minute)) return true;
  const auto it = m_misses.find(ip);
  return it != m_misses.end() && it->second.minute == minute && it->second.count >= kWrongPasswordsPerMinute;
}

bool ConsoleSessions::WrongPassword(DWORD ip, DWORD now) {
  AutoLock lock(m_lock);
  const DWORD minute = MinuteOf(now);
  if (!HasRoomFor(ip, minute)) return false;
  Misses& misses = m_misses[ip];
  if (misses.minute != minute) misses = Misses{minute, 0};
  return ++misses.count == kWrongPasswordsPerMinute;
}

}  // namespace merix
