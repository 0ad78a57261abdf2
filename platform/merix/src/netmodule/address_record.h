// What the addresses refused for holding all they may, or connecting again and again within it, did
// lately, from which the doors' two programs are made (door_filters.h). Such an address is a crowd's
// until kRemembered after its last refusal or storm (connect_counts.h): its new connections wait at
// the crowd's doors, behind which a seat or the console never waits. Refused kRefusalsBeforeGated times while it holds
// all it may, it is gated: the system drops its connections' opening segments instead of costing the listener an accept
// and a close each, until it holds fewer and kGatedAtLeast has passed. A café's PC is never refused that often; a crowd
// at its limit is within moments. The record keeps the kMostAddresses refused last; the lists come most pressing first,
// the address refused last first, for the programs that cannot hold them all. Not thread-safe: the listener's thread
// keeps it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <span>
#include <unordered_map>
#include <vector>

#include <win/types.h>

namespace merix_internal {

class AddressRecord {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRefusalsBeforeGated = 8;
  // Long enough for the peer's connects to back off.
  static constexpr auto kGatedAtLeast = std::chrono::seconds(1);
  // A crowd whose connections are closed together, at their package time-out, reconnects at once:
  // it still waits at its own doors then.
  static constexpr auto kRemembered = std::chrono::seconds(60);
  // A /19 of addresses, beyond what either program holds: the record costs some 100 bytes each.
  static constexpr size_t kMostAddresses = 8192;

  // What a change did to the lists.
  struct Changed {
    bool crowd = false;
    bool gated = false;
  };

  // The address was refused for holding all it may.
  Changed Refused(DWORD ipv4, Clock::time_point now);
  // The address connected again and again within what it may hold: a crowd's as one refused, though
  // nothing counts toward its gate.
  Changed Stormed(DWORD ipv4, Clock::time_point now);
  // Of the addresses asked about, those that hold all they may, in any order.
  using HoldingAll = std::function<std::vector<DWORD>(std::span<const DWORD>)>;
  // Now and then: a gated address that holds fewer leaves the gate once gated for kGatedAtLeast, an
  // address not gated that holds fewer starts its count anew, and one not refused for kRemembered
  // is forgotten. holdingAll is asked once, about every address whose holding counts (gated, or
  // refused since it last held fewer), and not at all when none does.
  Changed Look(const HoldingAll& holdingAll, Clock::time_point now);

  // The crowd and the gated (network byte order), the address refused last first.
  std::vector<DWORD> Crowd() const;
  std::vector<DWORD> Gated() const;
  bool Empty() const { return m_byAddress.empty(); }

 private:
  struct Entry {
    DWORD ipv4;
    Clock::time_point lastSeen;  // its last refusal or storm
    uint8_t refusals = 0;        // while it holds all it may, up to the mark
    bool gated = false;
    Clock::time_point gatedSince{};
  };
  using Entries = std::list<Entry>;  // the address refused last first

  // The address's entry, first in the list from now on, made when it has none.
  Entry& Front(DWORD ipv4, Clock::time_point now, Changed& changed);

  Entries m_entries;
  std::unordered_map<DWORD, Entries::iterator> m_byAddress;
  size_t m_gated = 0;
};

}  // namespace merix_internal
