// Gives the heap's free pages back to the system after a crowd of connections has come and gone.
// The objects of closed connections are freed into the heap's arenas, where they stay counted in
// the process's size long after the crowd has left; a trim hands their pages back. It runs at most
// once every kEvery, and only after many connections have closed since the last one, so a quiet
// café never pays for it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>

namespace merix_internal {

class HeapTrim {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kEvery = std::chrono::seconds(10);
  static constexpr size_t kClosesWorthIt = 1000;

  // The process's.
  static HeapTrim& Process();

  // Any thread: a connection was closed.
  void Closed() { m_closes.fetch_add(1, std::memory_order_relaxed); }
  // Any thread, now and then: trims when it is due; true when it did.
  bool Look(Clock::time_point now);

 private:
  std::atomic<size_t> m_closes{0};  // since the last trim
  std::mutex m_mutex;
  Clock::time_point m_lastTrim;  // guarded by m_mutex
};

}  // namespace merix_internal
