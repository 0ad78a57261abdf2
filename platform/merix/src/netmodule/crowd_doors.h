// Which of the listening sockets sharing the port a new connection waits at. An address lately
// refused for holding all it may is a crowd's: its connections wait at the doors after the first,
// spread over them. Every other address, a booting seat's and the console's among them, waits at
// the first door, which the listener takes from before each turn of another. So a seat or the
// console that connects while a crowd's reconnects fill the kernel's queues waits behind the few
// newcomers of the first door, not behind the crowd. While no crowd is known every connection is
// spread over the doors after the first: a crowd that has just come fills those, not the first.
// A program of the classic socket filter's kind on the group of doors (SO_ATTACH_REUSEPORT_CBPF)
// tells the kernel the door of each opening segment.
// Not thread-safe: the listener's thread keeps it.
#pragma once

#include <linux/filter.h>

#include <chrono>
#include <unordered_map>
#include <vector>

#include <win/types.h>

namespace merix_internal {

class CrowdDoors {
 public:
  using Clock = std::chrono::steady_clock;
  // A crowd whose connections are closed together, at their package time-out, reconnects at once:
  // it still waits at its own doors then.
  static constexpr auto kRemembered = std::chrono::seconds(60);
  // The program's limit of instructions leaves room for this many addresses, two instructions each.
  static constexpr size_t kMostAddresses = 2000;

  // An address was refused for holding all it may; true when it joins the crowd. Past
  // kMostAddresses a new address does not, and waits at the first door as before.
  bool Refused(DWORD ipv4, Clock::time_point now);
  // Forgets the addresses not refused for kRemembered; true when any went.
  bool Forget(Clock::time_point now);
  bool Empty() const { return m_lastRefused.empty(); }
  // The crowd's addresses (network byte order), sorted.
  std::vector<DWORD> Crowd() const;

  // The program choosing a door of the doors for a connection from the source address, the crowd
  // (network byte order) at most its first kMostAddresses.
  static std::vector<sock_filter> Program(const std::vector<DWORD>& crowd, int doors);
  // Puts the program on the group of listening sockets the socket belongs to, in place of the one
  // before; false when the kernel refused it.
  static bool Apply(int fd, const std::vector<DWORD>& crowd, int doors);

 private:
  std::unordered_map<DWORD, Clock::time_point> m_lastRefused;
};

}  // namespace merix_internal
