#include "places.h"

#include <algorithm>

namespace merix_internal {

bool Places::GivesWay(size_t mostHeld, size_t newcomerHeld, bool knownNewcomer) {
  if (mostHeld <= kNeverEvictedUpTo) return false;
  return knownNewcomer ? mostHeld > newcomerHeld + 1 : mostHeld >= 2 * (newcomerHeld + 1);
}

Places::Admission Places::Take(SOCKET id, DWORD ipv4, Clock::time_point now, bool spare, bool known) {
  if (HoldsAll(ipv4)) return {Verdict::AddressFull};
  const size_t mine = HeldBy(ipv4);
  Admission admission{Verdict::Room};
  if (m_held >= m_total || !spare) {
    admission = GiveWay(mine, known);
    if (admission.verdict != Verdict::Evicting) return admission;
  }
  m_places.try_emplace(id, ipv4, now.time_since_epoch().count());
  Address& address = m_addresses[ipv4];
  m_byHeld.erase({address.places.size(), ipv4});
  address.places.push_back(id);
  m_byHeld.insert({address.places.size(), ipv4});
  ++m_held;
  return admission;
}

Places::Admission Places::GiveWay(size_t newcomerHeld, bool knownNewcomer) {
  if (m_byHeld.empty()) return {Verdict::Full};
  const auto [most, victimIpv4] = *m_byHeld.rbegin();
  if (!GivesWay(most, newcomerHeld, knownNewcomer)) return {Verdict::Full};
  const SOCKET victim = LongestIdle(m_addresses.at(victimIpv4));
  CountOut(victim, m_places.at(victim));
  return {Verdict::Evicting, victim, victimIpv4};
}

bool Places::HasRoomFor(DWORD ipv4) const { return m_held < m_total && !HoldsAll(ipv4); }

void Places::Give(SOCKET id) {
  const auto it = m_places.find(id);
  if (it == m_places.end()) return;
  if (!it->second.countedOut) CountOut(id, it->second);
  m_places.erase(it);
}

std::atomic<Places::Clock::rep>& Places::LastActive(SOCKET id) { return m_places.at(id).lastActive; }

std::optional<size_t> Places::LoopOf(DWORD ipv4) const {
  const auto it = m_addresses.find(ipv4);
  if (it == m_addresses.end() || it->second.onLoops == 0) return std::nullopt;
  return it->second.loop;
}

void Places::Settle(SOCKET id, size_t loop) {
  Place& place = m_places.at(id);
  if (place.countedOut || place.onLoop) return;
  place.onLoop = true;
  Address& address = m_addresses.at(place.ipv4);
  ++address.onLoops;
  address.loop = loop;
}

size_t Places::HeldBy(DWORD ipv4) const {
  const auto it = m_addresses.find(ipv4);
  return it == m_addresses.end() ? 0 : it->second.places.size();
}

SOCKET Places::LongestIdle(const Address& address) const {
  // Ties go to the oldest: identifiers count up.
  return *std::min_element(address.places.begin(), address.places.end(), [this](SOCKET a, SOCKET b) {
    const Clock::rep activeA = m_places.at(a).lastActive.load(std::memory_order_relaxed);
    const Clock::rep activeB = m_places.at(b).lastActive.load(std::memory_order_relaxed);
    return activeA != activeB ? activeA < activeB : a < b;
  });
}

void Places::CountOut(SOCKET id, Place& place) {
  place.countedOut = true;
  const auto it = m_addresses.find(place.ipv4);
  Address& address = it->second;
  m_byHeld.erase({address.places.size(), place.ipv4});
  std::erase(address.places, id);
  if (place.onLoop) --address.onLoops;
  if (address.places.empty()) {
    m_addresses.erase(it);
  } else {
    m_byHeld.insert({address.places.size(), place.ipv4});
  }
  --m_held;
}

}  // namespace merix_internal
