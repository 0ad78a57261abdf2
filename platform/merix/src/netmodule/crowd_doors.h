// Which of the listening sockets sharing the port a new connection waits at. The addresses the
// service knows (it tells them: the console's, the billing agent's) wait at the first door at all
// times. An address lately refused for holding all it may is a crowd's: its connections wait at
// the doors after the second, spread over them. Every other address, a booting seat's among them,
// waits at the second door while there is a crowd. The listener takes from the first door before
// each turn of another, and from the second before each turn of the crowd's. So a seat or the
// console that connects while a crowd's reconnects fill the kernel's queues waits behind the few
// newcomers of its door, not behind the crowd. While no crowd is known every connection but the
// known addresses' is spread over the crowd's doors: a crowd that has just come fills those, and
// the console does not wait behind it even in the moment before it is known.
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
  // The program's limit of instructions leaves room for this many addresses of the crowd and this
  // many known ones, two instructions each.
  static constexpr size_t kMostAddresses = 2000;
  static constexpr size_t kMostKnown = 32;
  // The doors, in the order they joined the group: the known addresses', the others', and the
  // crowd's from kFirstCrowdDoor on.
  static constexpr int kKnownDoor = 0, kOthersDoor = 1, kFirstCrowdDoor = 2;

  // An address was refused for holding all it may; true when it joins the crowd. Past
  // kMostAddresses a new address does not, and waits at the others' door.
  bool Refused(DWORD ipv4, Clock::time_point now);
  // Forgets the addresses not refused for kRemembered; true when any went.
  bool Forget(Clock::time_point now);
  bool Empty() const { return m_lastRefused.empty(); }
  // The crowd's addresses (network byte order), sorted.
  std::vector<DWORD> Crowd() const;
  // The known addresses from now on (network byte order), their first kMostKnown; true when that
  // changed them.
  bool Know(std::vector<DWORD> addresses);
  const std::vector<DWORD>& Known() const { return m_known; }

  // The program choosing a door of the doors for a connection from the source address, the crowd
  // and the known addresses (network byte order) at most their first kMostAddresses and kMostKnown.
  // An address in both is the crowd's.
  static std::vector<sock_filter> Program(const std::vector<DWORD>& crowd, const std::vector<DWORD>& known, int doors);
  // Puts the program on the group of listening sockets the socket belongs to, in place of the one
  // before; false when the kernel refused it.
  static bool Apply(int fd, const std::vector<DWORD>& crowd, const std::vector<DWORD>& known, int doors);

 private:
  std::unordered_map<DWORD, Clock::time_point> m_lastRefused;
  std::vector<DWORD> m_known;  // sorted, no address twice
};

}  // namespace merix_internal
