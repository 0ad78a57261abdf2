// The addresses whose new connections the system turns away before the module sees them. An
// address refused again and again while it holds all it may goes on the list; a classic socket
// filter on the listening sockets then drops a connection's opening segment (SYN without ACK) from
// it, and lets everything else through, the segments of its connections already made included. Its
// peer's connect waits for its retries, each later than the one before, instead of costing the
// module an accept and a close each time, and the kernel's queue of connections waiting to be
// accepted stays short for seats and the console. The address leaves the list once it holds fewer
// and has been on it for a while. A café's PC is never refused that often; a crowd at its limit is
// within moments.
// Not thread-safe: the listener's thread keeps it.
#pragma once

#include <linux/filter.h>

#include <chrono>
#include <functional>
#include <unordered_map>
#include <vector>

#include <win/types.h>

namespace merix_internal {

class SynGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRefusalsBeforeClosing = 8;
  // Long enough for the peer's connects to back off.
  static constexpr auto kClosedAtLeast = std::chrono::seconds(1);
  // The filter's limit of instructions leaves room for this many addresses, two instructions each.
  static constexpr size_t kMostAddresses = 1500;

  // An address was refused for holding all it may; true when it goes on the list with it.
  bool Refused(DWORD ipv4, Clock::time_point now);
  // Forgets the addresses that hold fewer now (holdsAll false), those on the list once they have
  // been on it kClosedAtLeast; true when the list changed.
  bool Reopen(const std::function<bool(DWORD)>& holdsAll, Clock::time_point now);
  // Whether any address is counted, on the list or not yet.
  bool Watching() const { return !m_refused.empty(); }
  // The list, sorted.
  const std::vector<DWORD>& Closed() const { return m_closed; }

  // The filter dropping the opening segments from the addresses (network byte order), the first
  // kMostAddresses of them.
  static std::vector<sock_filter> Program(const std::vector<DWORD>& addresses);
  // Puts the filter on the socket, in place of the one before; an empty list takes it off. False
  // when the kernel refused it.
  static bool Apply(int fd, const std::vector<DWORD>& addresses);

 private:
  struct Refusals {
    int count = 0;
    Clock::time_point closedSince;  // on the list from then; none while not on it
  };

  std::unordered_map<DWORD, Refusals> m_refused;
  std::vector<DWORD> m_closed;
};

}  // namespace merix_internal
