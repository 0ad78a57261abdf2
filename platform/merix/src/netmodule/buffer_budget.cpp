#include "buffer_budget.h"

namespace merix_internal {

bool BufferBudget::Take(size_t bytes) {
  size_t used = m_used.load(std::memory_order_relaxed);
  do {
    if (bytes > m_bytes - used) return false;
  } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

bool BufferAccount::Hold(size_t bytes) {
  const size_t beyond = bytes > kAllowance ? bytes - kAllowance : 0;
  if (beyond > m_charged && !m_budget.Take(beyond - m_charged)) return false;
  if (beyond < m_charged) m_budget.Give(m_charged - beyond);
  m_charged = beyond;
  return true;
}

}  // namespace merix_internal
