// A critical section owned by an object, and the guard that holds it for one operation.
#pragma once

#include <net/thread_annotations.h>
#include <win/sync.h>

class CAPABILITY("critical section") CriticalSectionEx {
 public:
  CriticalSectionEx() { InitializeCriticalSection(&section_); }
  ~CriticalSectionEx() { DeleteCriticalSection(&section_); }
  CriticalSectionEx(const CriticalSectionEx&) = delete;
  CriticalSectionEx& operator=(const CriticalSectionEx&) = delete;

  void Enter() ACQUIRE() { EnterCriticalSection(&section_); }
  bool TryEnter() TRY_ACQUIRE(true) { return TryEnterCriticalSection(&section_) != FALSE; }
  void Leave() RELEASE() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

// Enters on construction, leaves on every way out of the scope, an exception included.
class SCOPED_CAPABILITY AutoLock {
 public:
  explicit AutoLock(CriticalSectionEx& section) ACQUIRE(section) : section_(section) { section_.Enter(); }
  ~AutoLock() RELEASE() { section_.Leave(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSectionEx& section_;
};
