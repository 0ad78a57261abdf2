/*
 * A bounded queue under one mutex: Push wakes a waiting Pop, and Stop wakes them all for good.
 */
#include "voice_job_queue.h"

#include <utility>

bool VoiceJobQueue::Push(VoiceJob job) {
  {
    GuardedLock hold(m_mutex);
    if (m_stopped || m_jobs.size() >= m_capacity) return false;
    m_jobs.push_back(std::move(job));
  }
  // Notified after the lock is released, so the woken thread can take it at once.
  m_changed.notify_one();
  return true;
}

std::optional<VoiceJob> VoiceJobQueue::Pop() {
  GuardedLock hold(m_mutex);
  while (m_jobs.empty() && !m_stopped) m_changed.wait(m_mutex);
  // Tested before taking a job, so jobs left at Stop stay unspoken.
  if (m_stopped) return std::nullopt;
  VoiceJob job = std::move(m_jobs.front());
  m_jobs.pop_front();
  return job;
}

void VoiceJobQueue::Stop() {
  {
    GuardedLock hold(m_mutex);
    m_stopped = true;
  }
  m_changed.notify_all();
}

size_t VoiceJobQueue::Size() {
  GuardedLock hold(m_mutex);
  return m_jobs.size();
}
