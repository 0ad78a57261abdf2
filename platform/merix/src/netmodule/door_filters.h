// The two programs the kernel runs for the doors, the listening sockets sharing a service's port.
// The gate, on each door: drops the opening segment (SYN without ACK) of a connection from a gated
// address and lets everything else through, the segments of its connections already made included.
// The steering, on the group of doors (SO_ATTACH_REUSEPORT_CBPF): the door each new connection
// waits at. The known addresses wait at the first door; a crowd's at the doors from the third on,
// spread by address and port; every other address at the second while there is a crowd, and with
// the crowd's while there is none. An address in the crowd and known is the crowd's.
// Each program holds as many addresses as the socket's option memory lets it (filter_program.h):
// those that do not fit are left out, the last of each list, which the caller orders most pressing
// first, and the outcome says how many. The kernel may still refuse what the estimate lets through
// (ENOMEM, also when an allocation fails under memory pressure): the attempt then goes on a
// quarter shorter each time, and the outcome says the kernel refused, so that the caller tries
// again later, from the option memory's estimate anew. A program that replaces another is charged
// beside it until the old one goes, so the gate's old program is taken off first: for that moment
// nothing is dropped, and no address is kept out by a program that could not be renewed. A
// steering that cannot go on leaves the one before, which keeps nobody out either.
// Not thread-safe: the listener's thread keeps it.
#pragma once

#include <cstddef>
#include <span>

#include <win/types.h>

#include "filter_program.h"

namespace merix_internal {

class DoorFilters {
 public:
  // The doors, in the order they joined the group: the known addresses', the others', and the
  // crowd's from kFirstCrowdDoor on.
  static constexpr int kKnownDoor = 0, kOthersDoor = 1, kFirstCrowdDoor = 2;

  struct Outcome {
    bool applied = true;
    size_t leftOut = 0;    // addresses of the list the program could not hold
    int error = 0;         // the kernel's refusal: why it did not go on, or why it holds fewer
    bool refused = false;  // the kernel refused what the option memory lets the program hold
  };

  explicit DoorFilters(size_t optionMemory = FilterProgram::OptionMemory()) : m_optionMemory(optionMemory) {}

  // Renews the gate on every door with the addresses (network byte order, most pressing first); an
  // empty list takes it off.
  Outcome Gate(std::span<const int> doors, std::span<const DWORD> gated);
  // Renews the steering of the group the door belongs to.
  Outcome Steer(int door, std::span<const DWORD> crowd, std::span<const DWORD> known, int doorCount);
  // Whether a gate went on since the doors opened: a connection accepted since may carry it.
  bool GateWasOn() const { return m_gateWasOn; }

  // The programs for the addresses (network byte order, in any order).
  static FilterProgram GateProgram(std::span<const DWORD> gated);
  static FilterProgram SteeringProgram(std::span<const DWORD> crowd, std::span<const DWORD> known, int doorCount);

 private:
  const size_t m_optionMemory;
  bool m_gateWasOn = false;
};

}  // namespace merix_internal
