#pragma once
#include <net/lock.h>
#include <win/types.h>

namespace merix {

// What the billing agent last reported of itself, and when.
class AgentPresence {
 public:
  // A report older than this many seconds no longer counts.
  static constexpr DWORD kFreshSeconds = 10;

  void Report(BYTE status, DWORD now);
  // The reported status while it is fresh and non-zero, else 0.
  BYTE IsAssistOnline(DWORD now);

 private:
  CriticalSectionEx m_lock;
  BYTE m_status GUARDED_BY(m_lock) = 0;
  DWORD m_time GUARDED_BY(m_lock) = 0;
};

}  // namespace merix
