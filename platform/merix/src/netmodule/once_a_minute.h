// Lines of one kind about the module as a whole, not about one address: written at most once a
// minute, whatever else the module logs meanwhile. Not thread-safe: its owner's thread keeps it.
#pragma once

#include <chrono>
#include <optional>

namespace merix_internal {

class OnceAMinute {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::minutes(1);

  // Whether a line is to be written now; one that is counts as written.
  bool Admit(Clock::time_point now) {
    if (m_writtenAt && now - *m_writtenAt < kInterval) return false;
    m_writtenAt = now;
    return true;
  }

 private:
  std::optional<Clock::time_point> m_writtenAt;
};

}  // namespace merix_internal
