/*
 * Samples a lock-free count of closes under a mutex, at most once a window, and runs the supplied
 * trim on the calling thread.
 */
#include "heap_trim.h"

#include <malloc.h>

#include <utility>

namespace merix_internal {

HeapTrim::HeapTrim(std::function<void()> trim) : m_trim(std::move(trim)) {}

HeapTrim& HeapTrim::Process() {
  static HeapTrim trim([] { malloc_trim(0); });
  return trim;
}

bool HeapTrim::Look(Clock::time_point now) {
  {
    GuardedLock lock(m_mutex);
    if (now - m_windowStart < kWindow) return false;
    const size_t closes = m_closes.load(std::memory_order_relaxed);
    const size_t inWindow = closes - m_closesAtWindowStart;
    m_windowStart = now;
    m_closesAtWindowStart = closes;
    // A busy window only postpones the trim: 1500 closes since the last one, 500 of them in this
    // window, wait; 100 more in the next window make 1600, and it runs.
    if (closes - m_closesAtTrim < kClosesWorthIt || inWindow > kQuietClosesPerWindow) return false;
    m_closesAtTrim = closes;
  }
  m_trim();  // outside the lock: closes go on counting meanwhile
  return true;
}

}  // namespace merix_internal
