// The places of one server module: which connections each address holds, from the accept to the
// close, the loop its connections live on, and who gives way once every place is taken.
// A share of the places is the desk's alone: kDeskPlaces for each address the service knows (the
// console's, the billing agent's), less what it holds, within a quarter of the module. Strangers
// never take it, as the buffer budget's reserve, so a known address's newcomer finds a place
// however the strangers fill the module.
// Once the places a newcomer may take are taken, it takes the place of the longest-idle connection
// of the stranger holding the most, when that address holds clearly more than the newcomer's
// (GivesWay); a known address's newcomer counts as one whose address holds nothing. So addresses
// that fill the module with idle connections never lock out a seat or the console; a known
// address's links, and those of an address holding one or two, are never the ones cut; and nobody
// is cut for idling while there is room.
// Not thread-safe: the server's lock guards it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <win/types.h>

#include "coarse_clock.h"

namespace merix_internal {

class Places {
 public:
  using Clock = CoarseClock;

  enum class Verdict { Room, Evicting, Full, AddressFull };
  struct Admission {
    Verdict verdict;
    // Evicting: the connection whose place the newcomer took; its owner closes it, then gives
    // the place back all the same.
    SOCKET victim = 0;
    DWORD victimIpv4 = 0;
  };

  // An address holding this many or fewer never gives way.
  static constexpr size_t kNeverEvictedUpTo = 2;
  // The desk's places for each known address, within its limit: the front desk PC's five links to
  // a service and three more whose close a busy loop has not seen yet.
  static constexpr size_t kDeskPlaces = 8;
  // Whether an address holding that many, a newcomer counted in, holds as a seat or the console
  // does: one or two links, and two more whose close a busy loop has not seen yet.
  static bool HoldsFew(size_t held) { return held <= kNeverEvictedUpTo + 2; }
  // Whether the stranger holding the most gives a place to a newcomer whose address holds
  // newcomerHeld: it holds more than kNeverEvictedUpTo and at least twice what the newcomer's holds
  // with the newcomer, so that it still holds more after the swap and none swaps back.
  static bool GivesWay(size_t mostHeld, size_t newcomerHeld);

  Places(size_t total, size_t perAddress) : m_total(total), m_perAddress(perAddress) {}

  // The addresses the service knows from now on, at most Listener::kMostKnown: their places are
  // never cut for a stranger, and the desk's share is theirs.
  void Know(std::vector<DWORD> known);
  // A place for the new connection id from ipv4, accepted at now, which counts as its last
  // activity until the connection says something; spare tells whether the process has a
  // descriptor to spare for one more, else the module counts as full.
  Admission Take(SOCKET id, DWORD ipv4, Clock::time_point now, bool spare = true);
  // Once its socket is closed; a place taken over was counted out already.
  void Give(SOCKET id);
  // For a newcomer of another module, whose address holds newcomerHeld there: Evicting when the
  // stranger holding the most here gives way, its longest-idle place counted out.
  Admission GiveWay(size_t newcomerHeld);
  // Whether the module's limits leave a place for one more of the address, the desk's share aside
  // for a stranger.
  bool HasRoomFor(DWORD ipv4) const;
  // Whether the address holds all the places one address may.
  bool HoldsAll(DWORD ipv4) const { return HeldBy(ipv4) >= m_perAddress; }
  // The last activity of a connection holding a place, set by its owner; valid until Give.
  std::atomic<Clock::rep>& LastActive(SOCKET id);
  // The loop the connections of the address live on, while it has any there.
  std::optional<size_t> LoopOf(DWORD ipv4) const;
  // The connection lives on the loop from now on.
  void Settle(SOCKET id, size_t loop);

  size_t Held() const { return m_held; }
  // Whether the connection holds a place, or one taken over and not given back yet.
  bool Holds(SOCKET id) const { return m_places.contains(id); }
  size_t HeldBy(DWORD ipv4) const;

 private:
  struct Place {
    Place(DWORD address, Clock::rep active) : ipv4(address), lastActive(active) {}
    const DWORD ipv4;
    std::atomic<Clock::rep> lastActive;
    bool onLoop = false;
    bool countedOut = false;  // its place was taken over, or it is being given back
  };
  struct Address {
    std::vector<SOCKET> places;
    size_t onLoops = 0;
    size_t loop = 0;
  };

  bool IsKnown(DWORD ipv4) const { return std::binary_search(m_known.begin(), m_known.end(), ipv4); }
  // Whether a newcomer finds a free place it may take.
  bool HasRoom(bool known) const { return m_held + (known ? 0 : std::min(m_deskFree, m_total / 4)) < m_total; }
  // What a known address holding that many leaves free of its desk places.
  size_t DeskFree(size_t held) const;
  SOCKET LongestIdle(const Address& address) const;
  // The address held before, and holds now: a stranger's place among those that give way, or a
  // known one's in the desk's share, follows.
  void Recount(DWORD ipv4, size_t before, size_t now);
  // Counts the place out of its address and the total.
  void CountOut(SOCKET id, Place& place);

  const size_t m_total;
  const size_t m_perAddress;
  size_t m_held = 0;
  std::unordered_map<SOCKET, Place> m_places;
  std::unordered_map<DWORD, Address> m_addresses;
  std::vector<DWORD> m_known;  // sorted, once each
  size_t m_deskFree = 0;       // what the known addresses leave free of their desk places
  // (places held, address) of every stranger holding any: the one holding the most is the last.
  std::set<std::pair<size_t, DWORD>> m_byHeld;
};

}  // namespace merix_internal
