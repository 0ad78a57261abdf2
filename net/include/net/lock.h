// A critical section owned by an object, and the guard that holds it for one operation.
#pragma once

#include <win/sync.h>

class CriticalSectionEx {
 public:
  CriticalSectionEx() { InitializeCriticalSection(&section_); }
  ~CriticalSectionEx() { DeleteCriticalSection(&section_); }
  CriticalSectionEx(const CriticalSectionEx&) = delete;
  CriticalSectionEx& operator=(const CriticalSectionEx&) = delete;

  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }
  operator LPCRITICAL_SECTION() { return &section_; }

 private:
  CRITICAL_SECTION section_;
};

// Enters on construction, leaves on every way out of the scope, an exception included.
class AutoLock {
 public:
  explicit AutoLock(LPCRITICAL_SECTION section) : section_(section) { EnterCriticalSection(section_); }
  explicit AutoLock(CriticalSectionEx& section) : AutoLock(static_cast<LPCRITICAL_SECTION>(section)) {}
  ~AutoLock() { LeaveCriticalSection(section_); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  LPCRITICAL_SECTION section_;
};
