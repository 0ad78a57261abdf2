// The password checks the logon refused, told in one line once their minute is over: how many,
// and from how many addresses (counted up to a bound, past which the line says "at least"). A
// flood of guesses thus costs one line a minute, and the desk learns of it.
#pragma once

#include <string>
#include <unordered_set>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

namespace merix {

class RefusedChecks {
 public:
  static constexpr size_t kMostCountedAddresses = 1024;

  // Times are seconds of the system's clock.
  void Refused(DWORD ip, DWORD now) EXCLUDES(m_lock);
  // Writes the line of a minute that is over.
  void Flush(DWORD now) EXCLUDES(m_lock);

 private:
  // The line of the minute counted, when it is over and refused anything; empty otherwise.
  std::wstring TakeFinishedMinute(DWORD minute) REQUIRES(m_lock);
  static void Write(const std::wstring& line);

  CriticalSectionEx m_lock;
  DWORD m_minute GUARDED_BY(m_lock) = 0;
  DWORD m_checks GUARDED_BY(m_lock) = 0;
  std::unordered_set<DWORD> m_addresses GUARDED_BY(m_lock);
  bool m_moreAddresses GUARDED_BY(m_lock) = false;
};

}  // namespace merix
