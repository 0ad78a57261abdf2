// The servers heard announcing themselves on the discovery port. Anyone on the network can send
// there, so a datagram counts only as its own sender's announcement: its body must name the
// address it came from. The list is bounded, and a server silent for a while is forgotten.
#pragma once

#include <win/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace agentconfig {

using DiscoveryClock = std::chrono::steady_clock;

// Servers announce themselves every 5 s: six missed announcements and a server is gone.
constexpr std::chrono::seconds kForgetServerAfter{30};
constexpr size_t kMaxServers = 16;

// The dotted text of a body such as the cloud service sends ("192.168.1.5", perhaps with a
// terminating zero); empty for anything else.
std::wstring AnnouncedAddress(const char* body, size_t length);

// The dotted text of an IPv4 address in network order.
std::wstring DottedAddress(DWORD ipv4);

class DiscoveredServers {
 public:
  enum class Verdict {
    Listed,     // a new server, now in the list
    Known,      // a listed server announced itself again
    NotItsOwn,  // the body is no address, or not the sender's
    Full,       // a new server while the list is full: refused until a listed one is forgotten
  };

  explicit DiscoveredServers(size_t capacity = kMaxServers, DiscoveryClock::duration forgetAfter = kForgetServerAfter)
      : m_capacity(capacity), m_forgetAfter(forgetAfter) {}

  // A datagram of length bytes from sender (IPv4, network order).
  Verdict Heard(DWORD sender, const char* body, size_t length, DiscoveryClock::time_point now);
  // Drops the servers silent for longer than the limit; returns their addresses.
  std::vector<DWORD> Forget(DiscoveryClock::time_point now);
  size_t Size() const { return m_lastHeard.size(); }

 private:
  size_t m_capacity;
  DiscoveryClock::duration m_forgetAfter;
  std::map<DWORD, DiscoveryClock::time_point> m_lastHeard;
};

}  // namespace agentconfig
