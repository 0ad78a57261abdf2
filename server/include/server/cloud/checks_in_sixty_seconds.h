// The times of the checks made in the last sixty seconds, at most kMost: a limit over any sixty
// seconds, to which the turn of a clock's minute gives nothing more. Times are seconds of the
// system's clock; a clock set back starts the count again rather than holding every check back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include <win/types.h>

namespace merix {

// Whether what happened at `then` is still within the sixty seconds up to `now`.
inline bool WithinSixtySeconds(DWORD then, DWORD now) { return then <= now && now - then < 60; }

template <size_t kMost>
class ChecksInSixtySeconds {
 public:
  // Counts a check made now, when fewer than kMost were made in the sixty seconds before.
  bool Take(DWORD now) {
    const auto end = std::remove_if(m_times.begin(), m_times.begin() + m_count,
                                    [now](DWORD taken) { return !WithinSixtySeconds(taken, now); });
    m_count = static_cast<size_t>(end - m_times.begin());
    if (m_count == kMost) return false;
    m_times[m_count++] = now;
    return true;
  }
  // A check taken at that time counts no more (when it still did).
  void GiveBack(DWORD taken) {
    const auto end = m_times.begin() + m_count;
    const auto found = std::find(m_times.begin(), end, taken);
    if (found == end) return;
    std::copy(found + 1, end, found);
    --m_count;
  }
  // Whether kMost checks count, as of the latest one taken.
  bool Full() const { return m_count == kMost; }
  // Whether none counts any more at that time.
  bool Over(DWORD now) const {
    return std::none_of(m_times.begin(), m_times.begin() + m_count,
                        [now](DWORD taken) { return WithinSixtySeconds(taken, now); });
  }

 private:
  std::array<DWORD, kMost> m_times{};  // oldest first
  size_t m_count = 0;
};

}  // namespace merix
