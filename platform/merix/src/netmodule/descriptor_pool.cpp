#include "descriptor_pool.h"

#include <algorithm>

#include <merix/descriptors.h>

namespace merix_internal {

DescriptorPool& DescriptorPool::Process() {
  static DescriptorPool pool;
  return pool;
}

int DescriptorPool::Join() {
  std::lock_guard lock(m_mutex);
  if (m_held.empty() && this == &Process()) {
    const size_t limit = AfxDescriptorLimit();
    m_available = limit > kOwnDescriptorReserve ? limit - kOwnDescriptorReserve : 0;
    m_modules = AfxNetModuleCount();
  }
  m_held.emplace(m_nextMember, 0);
  return m_nextMember++;
}

void DescriptorPool::Leave(int member) {
  std::lock_guard lock(m_mutex);
  m_held.erase(member);
}

size_t DescriptorPool::Floor() const { return m_available / (2 * Members()); }

size_t DescriptorPool::Most() const {
  std::lock_guard lock(m_mutex);
  return std::max<size_t>(1, m_available - (Members() - 1) * Floor());
}

bool DescriptorPool::TakeOne(int member) {
  std::lock_guard lock(m_mutex);
  const size_t floor = Floor();
  size_t wanted = m_held.at(member) + 1;
  for (const auto& [other, held] : m_held)
    if (other != member) wanted += std::max(held, floor);
  if (wanted > m_available) return false;
  ++m_held.at(member);
  return true;
}

void DescriptorPool::GiveOne(int member) {
  std::lock_guard lock(m_mutex);
  --m_held.at(member);
}

}  // namespace merix_internal
