#include "address_log_gate.h"

#include <algorithm>

namespace merix_internal {

bool AddressLogGate::Admit(Line line, DWORD ipv4, Clock::time_point now) {
  const uint64_t key = uint64_t(line) << 32 | ipv4;
  GuardedLock lock(m_mutex);
  const auto logged = m_loggedAt.find(key);
  if (logged != m_loggedAt.end()) {
    if (now - logged->second < kInterval) return false;
    logged->second = now;
    return true;
  }
  // Full of lines written within the minute, as under a crowd: no record can go before the oldest's
  // minute is over, so none is looked for until then.
  if (m_loggedAt.size() >= kMaxRecords && now < m_fullUntil) return false;
  if (m_loggedAt.size() >= kMaxRecords) {
    std::erase_if(m_loggedAt, [now](const auto& record) { return now - record.second >= kInterval; });
    if (m_loggedAt.size() >= kMaxRecords) {
      Clock::time_point oldest = now;
      for (const auto& record : m_loggedAt) oldest = std::min(oldest, record.second);
      m_fullUntil = oldest + kInterval;
      return false;
    }
  }
  m_loggedAt.emplace(key, now);
  return true;
}

void AddressLogGate::Clear() {
  GuardedLock lock(m_mutex);
  m_loggedAt.clear();
  m_fullUntil = {};
}

}  // namespace merix_internal
