// Which loop of the server module takes a new connection. A loop serves up to a hundred or so
// connections before the next one takes any: a burst of requests from them costs one wake-up, not
// one on every loop, and is still answered within about a millisecond. A loop held in one batch (a
// callback that takes long) or busy for most of the last moments takes no more; once every loop has
// its share, the one with the fewest connections takes the next.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "coarse_clock.h"

namespace merix_internal {

class LoopChooser {
 public:
  using Clock = CoarseClock;

  // What a loop tells of itself.
  struct Load {
    size_t connections;
    Clock::duration busy;                         // time out of its wait, in all
    std::optional<Clock::time_point> batchSince;  // start of the batch it handles; none while it waits
  };

  // A batch this long holds its loop: no new connection is put behind it. Some ticks of the clock,
  // so that a short batch across a tick is not taken for one.
  static constexpr auto kHeldAfter = std::chrono::milliseconds(10);
  // How often the loops' busy shares are taken anew, and the share above which a loop is busy.
  static constexpr auto kSampleEvery = std::chrono::milliseconds(100);
  static constexpr double kBusyShare = 0.5;
  // Connections a loop takes before the next one takes any.
  static constexpr size_t kShare = 128;

  LoopChooser(size_t loops, Clock::time_point now);

  // The loop for a new connection, given every loop's load now (one entry per loop).
  size_t Choose(std::span<const Load> loads, Clock::time_point now);

 private:
  void Sample(std::span<const Load> loads, Clock::time_point now);

  Clock::time_point m_sampledAt;
  std::vector<Clock::duration> m_busyAtSample;
  std::vector<double> m_share;  // of the time between the last two samples
};

}  // namespace merix_internal
