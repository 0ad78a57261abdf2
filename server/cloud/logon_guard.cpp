#include <server/cloud/logon_guard.h>

namespace merix {

LogonGuard::Check LogonGuard::Admit(DWORD ip, DWORD now) {
  m_refused.Flush(now);  // the line of the minute before comes ahead of what this check brings
  Check check{false, m_known.Contains(ip), now / 60};
  {
    AutoLock lock(m_lock);
    if (check.known) {
      Count& count = m_wrong[ip];
      if (count.minute != check.minute) count = Count{check.minute, 0, false};
      if (count.count < kWrongPasswordsPerMinute) {
        ++count.count;
        check.allowed = true;
      }
    } else {
      check.allowed = TakeNewAddressCheck(now);
    }
    if (m_wrong.size() > 2 * KnownConsoles::kMost)
      std::erase_if(m_wrong, [&](const auto& entry) { return entry.second.minute != check.minute; });
  }
  if (!check.allowed) m_refused.Refused(ip, now);
  return check;
}

bool LogonGuard::TakeNewAddressCheck(DWORD now) {
  if (m_newChecksMade == m_newChecks.size()) {
    const DWORD oldest = m_newChecks[m_oldestNewCheck];
    // A clock set back starts the count again rather than holding every new address back.
    if (now >= oldest && now - oldest < 60) return false;
    m_newChecks[m_oldestNewCheck] = now;
    m_oldestNewCheck = (m_oldestNewCheck + 1) % m_newChecks.size();
    return true;
  }
  m_newChecks[(m_oldestNewCheck + m_newChecksMade++) % m_newChecks.size()] = now;
  return true;
}

LogonGuard::Count* LogonGuard::CountOf(const Check& check, DWORD ip) {
  if (!check.known) return nullptr;
  const auto found = m_wrong.find(ip);
  return found != m_wrong.end() && found->second.minute == check.minute ? &found->second : nullptr;
}

void LogonGuard::Passed(const Check& check, DWORD ip) {
  Unchecked(check, ip);
  m_known.LoggedOn(ip);
}

void LogonGuard::Unchecked(const Check& check, DWORD ip) {
  AutoLock lock(m_lock);
  if (Count* count = CountOf(check, ip); count && count->count > 0) --count->count;
}

bool LogonGuard::Failed(const Check& check, DWORD ip) {
  AutoLock lock(m_lock);
  Count* count = CountOf(check, ip);
  if (!count || count->count < kWrongPasswordsPerMinute || count->stopTold) return false;
  count->stopTold = true;
  return true;
}

}  // namespace merix
