// How often each address connected lately. A storm that closes its connections and connects anew
// within what an address may hold is never refused, yet it fills the doors' queues as a refused
// crowd does, and a booting seat waiting there has its opening segment dropped and sent again only
// a second later. An address accepted more than kMostByASeat times in one window joins the crowd
// (address_record.h): the sooner a storm is told apart, the less of it the seats' door holds.
// Counted in windows of kWindow, kMostAddresses a window at most: a sweep of fresh addresses, each
// connecting once, makes the count no larger, and an address first seen once the window is full
// waits for the next.
// Not thread-safe: the listener's thread keeps it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <win/types.h>

namespace merix_internal {

class ConnectCounts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kWindow = std::chrono::seconds(1);
  static constexpr size_t kMostAddresses = 8192;
  // A seat connects a link or two to a service as it boots, and as many again should they fail.
  static constexpr uint32_t kMostByASeat = 4;

  // An accept from the address at now; true once in a window, when its count passes kMostByASeat.
  bool Connected(DWORD ipv4, Clock::time_point now);

 private:
  std::unordered_map<DWORD, uint32_t> m_counts;
  Clock::time_point m_windowEnds{};
};

}  // namespace merix_internal
