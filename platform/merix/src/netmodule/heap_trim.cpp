#include "heap_trim.h"

#include <malloc.h>

namespace merix_internal {

HeapTrim& HeapTrim::Process() {
  static HeapTrim trim;
  return trim;
}

bool HeapTrim::Look(Clock::time_point now) {
  {
    std::lock_guard lock(m_mutex);
    if (m_closes.load(std::memory_order_relaxed) < kClosesWorthIt || now - m_lastTrim < kEvery) return false;
    m_lastTrim = now;
    m_closes.store(0, std::memory_order_relaxed);
  }
  malloc_trim(0);
  return true;
}

}  // namespace merix_internal
