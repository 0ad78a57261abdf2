#include <monitor/cast_throttle.h>

#include <win/clock.h>

bool CastThrottle::CheckCastInterval(int& seconds) {
  const LONGLONG now = ClockNowSeconds();
  if (lastAccepted_ + kIntervalSeconds < now || acceptNext_) {
    lastAccepted_ = now;
    acceptNext_ = false;
    return true;
  }
  seconds = static_cast<int>(lastAccepted_ + kIntervalSeconds - now);
  return false;
}
