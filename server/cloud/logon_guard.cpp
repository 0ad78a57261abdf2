/*
 * Limits password checks. Admit takes one from the address's own allowance if the console is
 * known, otherwise from one shared by all new addresses; the caller then reports the outcome with
 * that same Check. Passed and Unchecked give a known address its check back, while Failed leaves
 * it spent.
 */
#include <server/cloud/logon_guard.h>

namespace merix {

LogonGuard::Check LogonGuard::Admit(DWORD ip, DWORD now) {
  m_refused.Flush(now);  // the line of the minute before comes ahead of what this check brings
  Check check{false, m_known.Contains(ip), now};
  {
    AutoLock lock(m_lock);
    check.allowed = check.known ? m_wrong[ip].checks.Take(now) : m_newAddressChecks.Take(now);
    // Entries whose checks are over are dropped once the map has grown, so it does not keep old
    // addresses forever.
    if (m_wrong.size() > 2 * KnownConsoles::kMost)
      std::erase_if(m_wrong, [&](const auto& entry) { return entry.second.checks.Over(now); });
  }
  if (!check.allowed) m_refused.Refused(ip, now);
  return check;
}

// The caller must hold m_lock for as long as it uses the returned pointer.
LogonGuard::WrongPasswords* LogonGuard::WrongPasswordsOf(const Check& check, DWORD ip) {
  if (!check.known) return nullptr;
  const auto found = m_wrong.find(ip);
  return found != m_wrong.end() ? &found->second : nullptr;
}

void LogonGuard::Passed(const Check& check, DWORD ip) {
  Unchecked(check, ip);
  m_known.LoggedOn(ip);
}

void LogonGuard::Unchecked(const Check& check, DWORD ip) {
  AutoLock lock(m_lock);
  if (WrongPasswords* wrong = WrongPasswordsOf(check, ip)) wrong->checks.GiveBack(check.time);
}

bool LogonGuard::Failed(const Check& check, DWORD ip) {
  AutoLock lock(m_lock);
  WrongPasswords* wrong = WrongPasswordsOf(check, ip);
  if (!wrong || !wrong->checks.Full()) return false;
  // True is returned at most once in sixty seconds per address, so a stop is not told again for
  // each failure.
  if (wrong->stopTold && WithinSixtySeconds(*wrong->stopTold, check.time)) return false;
  wrong->stopTold = check.time;
  return true;
}

}  // namespace merix
