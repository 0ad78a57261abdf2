// Lets one voice request through every 15 seconds; the first after start passes at once.
// Used from the window thread only.
#pragma once

#include <win/types.h>

class CastThrottle {
 public:
  static constexpr LONGLONG kIntervalSeconds = 15;

  explicit CastThrottle(LONGLONG startSeconds) : m_lastAccepted(startSeconds) {}

  // true when the request may go; otherwise seconds tells how long to wait (0 to 15).
  bool CheckCastInterval(int& seconds);

 private:
  LONGLONG m_lastAccepted;
  bool m_acceptNext = true;
};
