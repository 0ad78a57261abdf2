#pragma once
#include <win/types.h>

namespace merix {

// Lets a log line through once a minute, for what a peer may repeat without end.
class OnceAMinute {
 public:
  // True at the first call in each minute of the clock's seconds.
  bool Due(DWORD now) {
    const DWORD minute = now / 60 + 1;
    if (minute == m_minute) return false;
    m_minute = minute;
    return true;
  }

 private:
  DWORD m_minute = 0;  // of the last line, plus one; 0 before any
};

}  // namespace merix
