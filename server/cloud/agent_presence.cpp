/*
 * Keeps the last reported status and its time under a lock; a stale report reads as offline.
 */
#include <server/cloud/agent_presence.h>

namespace merix {

void AgentPresence::Report(BYTE status, DWORD now) {
  AutoLock lock(m_lock);
  m_status = status;
  m_time = now;
}

BYTE AgentPresence::IsAssistOnline(DWORD now) {
  AutoLock lock(m_lock);
  if (m_status == 0 || now - m_time > kFreshSeconds) return 0;
  return m_status;
}

}  // namespace merix
