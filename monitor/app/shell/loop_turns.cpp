/*
 * Measures each turn of the message loop and keeps the worst figures per second. Began stores the
 * wall and processor times, and Ended subtracts them, so the two calls must come in pairs around
 * one message. A turn counts in the second in which it ended.
 */
#include "shell/loop_turns.h"

#include <ui/frame.h>
#include <win/messages.h>

#include <time.h>

#include <algorithm>

namespace {

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

void LoopTurns::Began() {
  m_began = Clock::now();
  m_beganCpuMs = ThreadCpuMs();
}

void LoopTurns::Ended(UINT message) {
  const auto now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - m_began).count();
  const double cpuMs = ThreadCpuMs() - m_beganCpuMs;
  const long long second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A second in which no turn ended gets no entry; past kSecondsKept entries the oldest goes.
  if (m_seconds.empty() || m_seconds.back().second != second) {
    m_seconds.push_back({second, 0, 0, 0, 0});
    if (m_seconds.size() > kSecondsKept) m_seconds.pop_front();
  }
  Second& current = m_seconds.back();
  current.longestMs = std::max(current.longestMs, ms);
  current.longestCpuMs = std::max(current.longestCpuMs, cpuMs);
  // The toolkit's frames paint their whole tree at WM_UI_REDRAW; WM_PAINT copies what they painted.
  if (message == WM_UI_REDRAW || message == WM_PAINT) {
    current.longestPaintMs = std::max(current.longestPaintMs, ms);
    // A zero m_lastPaint means no paint yet, so the first one records no gap.
    if (m_lastPaint != Clock::time_point{})
      current.longestPaintGapMs =
          std::max(current.longestPaintGapMs, std::chrono::duration<double, std::milli>(now - m_lastPaint).count());
    m_lastPaint = now;
  }
}

LoopTurns& ConsoleLoopTurns() {
  static LoopTurns turns;
  return turns;
}
