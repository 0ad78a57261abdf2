// A mutex whose lock rules Clang's thread-safety analysis checks (GUARDED_BY, REQUIRES...).
#pragma once

#include <net/thread_annotations.h>

#include <mutex>

namespace agentconfig {

class CAPABILITY("mutex") GuardedMutex {
 public:
  void Lock() ACQUIRE() { m_mutex.lock(); }
  void Unlock() RELEASE() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

// Holds the mutex for the span of one operation.
class SCOPED_CAPABILITY GuardedLock {
 public:
  explicit GuardedLock(GuardedMutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~GuardedLock() RELEASE() { m_mutex.Unlock(); }
  GuardedLock(const GuardedLock&) = delete;
  GuardedLock& operator=(const GuardedLock&) = delete;

 private:
  GuardedMutex& m_mutex;
};

}  // namespace agentconfig
