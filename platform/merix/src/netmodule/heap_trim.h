// Gives the heap's free pages back to the system after a crowd of connections has come and gone.
// The objects of closed connections are freed into the heap's arenas, where they stay counted in
// the process's size long after the crowd has left; a trim hands their pages back. A trim holds
// the heap's locks while it walks the arenas, so it waits until the crowd has gone quiet: it runs
// only when many connections have closed since the last one and few closed in the last window.
// A quiet café never pays for it, and a churning one is not slowed by it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <merix/guarded_mutex.h>

namespace merix_internal {

class HeapTrim {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kWindow = std::chrono::seconds(4);
  static constexpr size_t kClosesWorthIt = 1000;
  static constexpr size_t kQuietClosesPerWindow = 400;

  explicit HeapTrim(std::function<void()> trim);

  // The process's, trimming the C heap.
  static HeapTrim& Process();

  // Any thread: a connection was closed.
  void ConnectionClosed() { m_closes.fetch_add(1, std::memory_order_relaxed); }
  // Any thread, now and then: trims when it is due; true when it did.
  bool Look(Clock::time_point now);

 private:
  const std::function<void()> m_trim;
  std::atomic<size_t> m_closes{0};  // in the life of the process
  GuardedMutex m_mutex;
  size_t m_closesAtTrim GUARDED_BY(m_mutex) = 0;
  size_t m_closesAtWindowStart GUARDED_BY(m_mutex) = 0;
  Clock::time_point m_windowStart GUARDED_BY(m_mutex);
};

}  // namespace merix_internal
