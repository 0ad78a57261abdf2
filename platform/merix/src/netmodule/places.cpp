/*
 * Keeps two tallies in step with each address's list of places: strangers ordered by how many they
 * hold, and the sum of what known addresses leave of their share. Take and CountOut change a list
 * and then call Recount, which updates the tally that applies. Eviction takes a place off its
 * address at once, but its entry stays until Give.
 */
#include "places.h"

#include <algorithm>

namespace merix_internal {

bool Places::GivesWay(size_t mostHeld, size_t newcomerHeld) {
  // A newcomer whose address holds 1 needs a stranger holding 4: the swap leaves 3 against 2. One
  // whose address holds 0 needs 3, as the first test rules out 2.
  return mostHeld > kNeverEvictedUpTo && mostHeld >= 2 * (newcomerHeld + 1);
}

void Places::Know(std::vector<DWORD> known) {
  std::sort(known.begin(), known.end());
  // A duplicate would add its address's free share to m_deskFree twice.
  known.erase(std::unique(known.begin(), known.end()), known.end());
  // Those no longer known join the strangers that give way; those known now leave them.
  for (const DWORD ipv4 : m_known)
    if (const size_t held = HeldBy(ipv4)) m_byHeld.insert({held, ipv4});
  m_known = std::move(known);
  m_deskFree = 0;
  for (const DWORD ipv4 : m_known) {
    const size_t held = HeldBy(ipv4);
    m_byHeld.erase({held, ipv4});
    m_deskFree += DeskFree(held);
  }
}

Places::Admission Places::Take(SOCKET id, DWORD ipv4, Clock::time_point now, bool spare) {
  if (HoldsAll(ipv4)) return {Verdict::AddressFull};
  const bool known = IsKnown(ipv4);
  Admission admission{Verdict::Room};
  if (!spare || !HasRoom(known)) {
    // The victim is never of the newcomer's own address, which holds too few to give way to itself
    // or is known and so not in m_byHeld.
    admission = GiveWay(known ? 0 : HeldBy(ipv4));
    if (admission.verdict != Verdict::Evicting) return admission;
  }
  m_places.try_emplace(id, ipv4, now.time_since_epoch().count());
  Address& address = m_addresses[ipv4];
  address.places.push_back(id);
  Recount(ipv4, address.places.size() - 1, address.places.size());
  ++m_held;
  return admission;
}

Places::Admission Places::GiveWay(size_t newcomerHeld) {
  if (m_byHeld.empty()) return {Verdict::Full};
  // Copied, not referenced: CountOut erases this element of the set through Recount.
  const auto [most, victimIpv4] = *m_byHeld.rbegin();
  if (!GivesWay(most, newcomerHeld)) return {Verdict::Full};
  const SOCKET victim = LongestIdle(m_addresses.at(victimIpv4));
  CountOut(victim, m_places.at(victim));
  return {Verdict::Evicting, victim, victimIpv4};
}

bool Places::HasRoomFor(DWORD ipv4) const { return HasRoom(IsKnown(ipv4)) && !HoldsAll(ipv4); }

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
  // A place evicted before it settled may have no address entry left, and a second call must not
  // raise onLoops again.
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

size_t Places::DeskFree(size_t held) const {
  const size_t share = std::min(kDeskPlaces, m_perAddress);
  // The inner min keeps the unsigned difference from wrapping: of a share of 8, holding 3 leaves 5
  // and holding 11 leaves 0.
  return share - std::min(held, share);
}

SOCKET Places::LongestIdle(const Address& address) const {
  // Ties go to the oldest: identifiers count up.
  return *std::min_element(address.places.begin(), address.places.end(), [this](SOCKET a, SOCKET b) {
    const Clock::rep activeA = m_places.at(a).lastActive.load(std::memory_order_relaxed);
    const Clock::rep activeB = m_places.at(b).lastActive.load(std::memory_order_relaxed);
    return activeA != activeB ? activeA < activeB : a < b;
  });
}

void Places::Recount(DWORD ipv4, size_t before, size_t now) {
  if (IsKnown(ipv4)) {
    m_deskFree = m_deskFree - DeskFree(before) + DeskFree(now);
    return;
  }
  m_byHeld.erase({before, ipv4});
  if (now > 0) m_byHeld.insert({now, ipv4});
}

void Places::CountOut(SOCKET id, Place& place) {
  place.countedOut = true;
  const auto it = m_addresses.find(place.ipv4);
  Address& address = it->second;
  std::erase(address.places, id);
  Recount(place.ipv4, address.places.size() + 1, address.places.size());
  if (place.onLoop) --address.onLoops;
  // Last use of the entry, since address refers into it; LoopOf then finds no loop for this
  // address.
  if (address.places.empty()) m_addresses.erase(it);
  --m_held;
}

}  // namespace merix_internal
