// The jobs waiting to be spoken, at most a set number: the port puts, the speaker takes.
#pragma once

#include "voice_job.h"

#include <merix/guarded_mutex.h>

#include <condition_variable>
#include <deque>
#include <optional>

class VoiceJobQueue {
 public:
  explicit VoiceJobQueue(size_t capacity) : m_capacity(capacity) {}

  // False when the queue is full or stopped: the job is refused, nothing waiting is dropped.
  bool Push(VoiceJob job);
  // The oldest job; waits for one. Nothing once stopped.
  std::optional<VoiceJob> Pop();
  // Ends every wait; the jobs left are not spoken.
  void Stop();
  size_t Size();

 private:
  const size_t m_capacity;
  GuardedMutex m_mutex;
  std::condition_variable_any m_changed;
  std::deque<VoiceJob> m_jobs GUARDED_BY(m_mutex);
  bool m_stopped GUARDED_BY(m_mutex) = false;
};
