// The places of one server module: which connections each address holds, from the accept to the
// close, the loop its connections live on, and who gives way once every place is taken. Then a
// newcomer takes the place of the longest-idle connection of the address holding the most, when
// that address holds clearly more than the newcomer's (GivesWay): addresses that fill the module
// with idle connections never lock out a seat or the console, an address holding one or two
// links is never the one cut, and nobody is cut for idling while there is room.
// Not thread-safe: the server's lock guards it.
#pragma once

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
  // Whether an address holding that many, a newcomer counted in, holds as a seat or the console
  // does: one or two links, and two more whose close a busy loop has not seen yet.
  static bool HoldsFew(size_t held) { return held <= kNeverEvictedUpTo + 2; }
  // Whether the address holding the most gives a place to a newcomer whose address holds
  // newcomerHeld: it holds more than kNeverEvictedUpTo and at least twice what the newcomer's
  // holds with the newcomer, so that it still holds more after the swap and none swaps back. A
  // newcomer of an address the service knows (the console's, the billing agent's) needs only that
  // it still holds at least as many after the swap: a crowd of addresses holding three each, as
  // many addresses of a wide LAN do in a full module, never keeps the front desk out.
  static bool GivesWay(size_t mostHeld, size_t newcomerHeld, bool knownNewcomer = false);

  Places(size_t total, size_t perAddress) : m_total(total), m_perAddress(perAddress) {}

  // A place for the new connection id from ipv4, accepted at now, which counts as its last
  // activity until the connection says something; spare tells whether the process has a
  // descriptor to spare for one more, else the module counts as full.
  Admission Take(SOCKET id, DWORD ipv4, Clock::time_point now, bool spare = true, bool known = false);
  // Once its socket is closed; a place taken over was counted out already.
  void Give(SOCKET id);
  // For a newcomer of another module, whose address holds newcomerHeld there: Evicting when the
  // address holding the most here gives way, its longest-idle place counted out.
  Admission GiveWay(size_t newcomerHeld, bool knownNewcomer = false);
  // Whether the module's limits leave a place for one more of the address.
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

  SOCKET LongestIdle(const Address& address) const;
  // Counts the place out of its address and the total.
  void CountOut(SOCKET id, Place& place);

  const size_t m_total;
  const size_t m_perAddress;
  size_t m_held = 0;
  std::unordered_map<SOCKET, Place> m_places;
  std::unordered_map<DWORD, Address> m_addresses;
  // (places held, address) of every address holding any: the one holding the most is the last.
  std::set<std::pair<size_t, DWORD>> m_byHeld;
};

}  // namespace merix_internal
