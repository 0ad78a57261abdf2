/*
 * Counts the descriptors each member holds and decides, under one lock, whether it may take
 * another. TakeOne serves the normal case; when it refuses, TakeOverdraft admits a newcomer beyond
 * the pool and TakeBack asks a larger member to close a connection in exchange. Counts fall only
 * in GiveOne, so a connection being closed still counts until then.
 */
#include "descriptor_pool.h"

#include <algorithm>

#include <merix/descriptors.h>

namespace merix_internal {

DescriptorPool& DescriptorPool::Process() {
  static DescriptorPool pool;
  return pool;
}

int DescriptorPool::Join(GiveWay giveWay) {
  GuardedLock lock(m_mutex);
  // Only the process's pool sizes itself, whenever a member joins it while empty; a pool built
  // with its own numbers keeps them.
  if (m_members.empty() && this == &Process()) {
    const size_t limit = AfxDescriptorLimit();
    const size_t reserve = AfxOwnDescriptorReserve(limit);
    m_available = limit > reserve ? limit - reserve : 0;
    m_overdraft = reserve * 3 / 4;
    m_modules = AfxNetModuleCount();
  }
  m_members.emplace(m_nextMember, Member{0, std::move(giveWay)});
  return m_nextMember++;
}

void DescriptorPool::Leave(int member) {
  GuardedLock lock(m_mutex);
  m_members.erase(member);
}

// With 1000 available and two modules, each floor is 250, so Most is 750.
size_t DescriptorPool::Floor() const { return m_available / (2 * Members()); }

size_t DescriptorPool::Held() const {
  size_t held = 0;
  for (const auto& [member, state] : m_members) held += state.held;
  return held;
}

size_t DescriptorPool::Most() const {
  GuardedLock lock(m_mutex);
  return std::max<size_t>(1, m_available - (Members() - 1) * Floor());
}

bool DescriptorPool::TakeOne(int member) {
  GuardedLock lock(m_mutex);
  const size_t floor = Floor();
  size_t wanted = m_members.at(member).held + 1;
  // Another member counts with its floor even when it holds less: at 1000 available and a floor of
  // 250, a member beside one holding 10 is refused its 751st.
  for (const auto& [other, state] : m_members)
    if (other != member) wanted += std::max(state.held, floor);
  if (wanted > m_available) return false;
  ++m_members.at(member).held;
  return true;
}

bool DescriptorPool::TakeOverdraft(int member, bool fewFromAddress) {
  GuardedLock lock(m_mutex);
  if (Held() >= m_available + (fewFromAddress ? m_overdraft : m_overdraft / 4)) return false;
  ++m_members.at(member).held;
  return true;
}

bool DescriptorPool::TakeBack(int member, size_t newcomerHeld, DWORD newcomerIpv4) {
  GuardedLock lock(m_mutex);
  const Member& taker = m_members.at(member);  // the newcomer's descriptor taken already
  // The member holding the most beyond its floor, if it still holds as many after giving one.
  Member* giver = nullptr;
  // The taker's count includes the newcomer, so a giver with 301 against 300 ends level, and none
  // drops below its floor.
  for (auto& [other, state] : m_members)
    if (other != member && state.held > std::max(Floor(), taker.held) && (!giver || state.held > giver->held))
      giver = &state;
  return giver && giver->giveWay && giver->giveWay(newcomerHeld, newcomerIpv4);
}

void DescriptorPool::GiveOne(int member) {
  GuardedLock lock(m_mutex);
  // The count is unsigned: each call must match one earlier successful take, or it wraps.
  --m_members.at(member).held;
}

}  // namespace merix_internal
