// How long the user-interface thread's message loop took for one message at most, second by
// second of the steady clock: the longest time the console could not take the next message (a
// stall the user would feel), the longest paint, and the most processor time one turn took (a
// turn far longer than its processor time waited for the processor or for something else). The application object times
// its own loop; the state dump reports the last two minutes, so a load tool can pick the seconds of its load.
// User-interface thread only.
#pragma once

#include <win/types.h>

#include <chrono>
#include <deque>

class LoopTurns {
 public:
  struct Second {
    long long second;  // of the steady clock's epoch
    double longestMs;
    double longestPaintMs;
    double longestCpuMs;       // the thread's own processor time in its longest turn by that measure
    double longestPaintGapMs;  // the longest time between two paints, of those that ended in this second
  };
  static constexpr size_t kSecondsKept = 120;

  void Began();
  void Ended(UINT message);
  const std::deque<Second>& Seconds() const { return m_seconds; }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point m_began{};
  double m_beganCpuMs = 0;
  Clock::time_point m_lastPaint{};
  std::deque<Second> m_seconds;
};

LoopTurns& ConsoleLoopTurns();
