// The kernel's tick clock: a few nanoseconds a reading against some tens for the steady clock, at a
// tick's resolution (1 to 10 ms). The loops read it twice a wake-up to tell their load.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace merix_internal {

struct CoarseClock {
  using rep = int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<CoarseClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

}  // namespace merix_internal
