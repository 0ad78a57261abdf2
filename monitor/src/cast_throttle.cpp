/*
 * Accepts a cast when more than kIntervalSeconds have passed since the last accepted one, or once
 * when m_acceptNext is set.
 */
#include <monitor/cast_throttle.h>

#include <win/clock.h>

bool CastThrottle::CheckCastInterval(int& seconds) {
  const LONGLONG now = ClockNowSeconds();
  if (m_lastAccepted + kIntervalSeconds < now || m_acceptNext) {
    m_lastAccepted = now;
    m_acceptNext = false;
    return true;
  }
  // At exactly the interval's end the cast is still refused, with 0 seconds left.
  seconds = static_cast<int>(m_lastAccepted + kIntervalSeconds - now);
  return false;
}
