// A mutex whose lock rules Clang's thread-safety analysis checks (GUARDED_BY, REQUIRES...), and the
// guard that holds it for one operation. It is BasicLockable, so std::condition_variable_any can
// wait on it.
#pragma once

#include <merix/thread_annotations.h>

#include <mutex>

class CAPABILITY("mutex") GuardedMutex {
 public:
  void lock() ACQUIRE() { m_mutex.lock(); }
  void unlock() RELEASE() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

class SCOPED_CAPABILITY GuardedLock {
 public:
  explicit GuardedLock(GuardedMutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~GuardedLock() RELEASE() { m_mutex.unlock(); }
  GuardedLock(const GuardedLock&) = delete;
  GuardedLock& operator=(const GuardedLock&) = delete;

 private:
  GuardedMutex& m_mutex;
};
