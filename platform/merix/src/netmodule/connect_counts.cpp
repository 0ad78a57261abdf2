#include "connect_counts.h"

namespace merix_internal {

bool ConnectCounts::Connected(DWORD ipv4, Clock::time_point now) {
  if (now >= m_windowEnds) {
    m_counts.clear();  // keeps its buckets: the next window's addresses cost no allocation of them
    m_windowEnds = now + kWindow;
  }
  auto count = m_counts.find(ipv4);
  if (count == m_counts.end()) {
    if (m_counts.size() >= kMostAddresses) return false;
    count = m_counts.emplace(ipv4, 0).first;
  }
  return ++count->second == kMostByASeat + 1;
}

}  // namespace merix_internal
