/*
 * Each method holds the lock for its whole body, so a size read earlier may be out of date by the
 * next call. Items are copied in and handed out by ownership.
 */
#include "wave_queue.h"

#include <algorithm>

size_t WaveQueue::Size() const {
  CWnScopedLock hold(*m_lock);
  return m_items.size();
}

std::unique_ptr<WaveItem> WaveQueue::PopFront() {
  CWnScopedLock hold(*m_lock);
  if (m_items.empty()) return nullptr;
  auto first = std::move(m_items.front());
  m_items.pop_front();
  return first;
}

void WaveQueue::PushBack(const WaveItem& item) {
  CWnScopedLock hold(*m_lock);
  m_items.push_back(std::make_unique<WaveItem>(item));
}

bool WaveQueue::InsertBeforeSameLevel(int level, const WaveItem& item) {
  CWnScopedLock hold(*m_lock);
  // Search and insert share one lock, so no pop can invalidate the position; a new 2 in levels 3,
  // 2, 2 goes second.
  const auto same =
      std::find_if(m_items.begin(), m_items.end(), [level](const auto& queued) { return queued->TextLevel == level; });
  if (same == m_items.end()) return false;
  m_items.insert(same, std::make_unique<WaveItem>(item));
  return true;
}
