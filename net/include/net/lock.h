// A critical section owned by an object, and the guard that holds it for one operation.
#pragma once

#include <merix/thread_annotations.h>
#include <win/sync.h>

class CAPABILITY("critical section") CriticalSectionEx {
 public:
  CriticalSectionEx() { InitializeCriticalSection(&m_section); }
  ~CriticalSectionEx() { DeleteCriticalSection(&m_section); }
  CriticalSectionEx(const CriticalSectionEx&) = delete;
  CriticalSectionEx& operator=(const CriticalSectionEx&) = delete;

  void Enter() ACQUIRE() { EnterCriticalSection(&m_section); }
  bool TryEnter() TRY_ACQUIRE(true) { return TryEnterCriticalSection(&m_section) != FALSE; }
  void Leave() RELEASE() { LeaveCriticalSection(&m_section); }

 private:
  CRITICAL_SECTION m_section;
};

// Enters on construction, leaves on every way out of the scope, an exception included.
class SCOPED_CAPABILITY AutoLock {
 public:
  explicit AutoLock(CriticalSectionEx& section) ACQUIRE(section) : m_section(section) { m_section.Enter(); }
  ~AutoLock() RELEASE() { m_section.Leave(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSectionEx& m_section;
};
