// The jobs waiting to be spoken, at most a set number: the port puts, the speaker takes.
#pragma once

#include "voice_job.h"

#include <net/thread_annotations.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

class CAPABILITY("mutex") QueueMutex {
 public:
  void lock() ACQUIRE() { m_mutex.lock(); }
  void unlock() RELEASE() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

class SCOPED_CAPABILITY QueueLock {
 public:
  explicit QueueLock(QueueMutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~QueueLock() RELEASE() { m_mutex.unlock(); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  QueueMutex& m_mutex;
};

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
  QueueMutex m_mutex;
  std::condition_variable_any m_changed;
  std::deque<VoiceJob> m_jobs GUARDED_BY(m_mutex);
  bool m_stopped GUARDED_BY(m_mutex) = false;
};
