#include "door_filters.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace merix_internal {
namespace {

// In the TCP header, which a filter is given from its start.
constexpr uint32_t kTcpFlags = 13;
constexpr uint32_t kSynAndAck = 0x12;
constexpr uint32_t kSynAlone = 0x02;
// After an IP header without options (one with options only spreads the crowd otherwise).
constexpr uint32_t kSourcePort = static_cast<uint32_t>(SKF_NET_OFF) + 20;
constexpr uint32_t kKeep = 0xFFFFFFFF;  // the whole segment
constexpr uint32_t kDrop = 0;

// The addresses in host order, sorted, each once.
std::vector<uint32_t> HostOrder(std::span<const DWORD> addresses) {
  std::vector<uint32_t> sorted;
  sorted.reserve(addresses.size());
  for (const DWORD ipv4 : addresses) sorted.push_back(ntohl(ipv4));
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

// How many of the first addresses a program made by make(count) may hold, from at most wanted: within
// the memory, and within the classic limit of instructions. Each address costs at least one
// instruction, classic or translated.
template <class Make>
size_t Fitting(size_t wanted, size_t memory, const Make& make) {
  size_t count = wanted;
  while (count > 0) {
    const FilterProgram program = make(count);
    const size_t bytes = program.KernelBytes(), instructions = program.Size();
    const size_t over = std::max(bytes > memory ? (bytes - memory + 7) / 8 : 0,
                                 instructions > BPF_MAXINSNS ? instructions - BPF_MAXINSNS : 0);
    if (over == 0) break;
    count = over < count ? count - over : 0;
  }
  return count;
}

void Detach(std::span<const int> doors) {
  for (const int door : doors) {
    int none = 0;
    setsockopt(door, SOL_SOCKET, SO_DETACH_FILTER, &none, sizeof none);
  }
}

bool Attach(int fd, int option, const FilterProgram& program) {
  const sock_fprog code = program.Program();
  return setsockopt(fd, SOL_SOCKET, option, &code, sizeof code) == 0;
}

// The kernel refused what the estimate let through: a quarter fewer, within this attempt alone.
size_t Fewer(size_t count) { return count - (count + 3) / 4; }

}  // namespace

FilterProgram DoorFilters::GateProgram(std::span<const DWORD> gated) {
  FilterProgram program;
  // Anything but an opening segment passes.
  program.Add(BPF_LD | BPF_B | BPF_ABS, kTcpFlags);
  program.Add(BPF_ALU | BPF_AND | BPF_K, kSynAndAck);
  program.Jump(BPF_JMP | BPF_JEQ | BPF_K, kSynAlone, 1, 0);
  program.Add(BPF_RET | BPF_K, kKeep);
  program.Add(BPF_LD | BPF_W | BPF_ABS, FilterProgram::kSourceAddress);
  program.MatchAddresses(HostOrder(gated));
  program.Add(BPF_RET | BPF_K, kDrop);
  program.Add(BPF_RET | BPF_K, kKeep);
  return program;
}

FilterProgram DoorFilters::SteeringProgram(std::span<const DWORD> crowd, std::span<const DWORD> known, int doorCount) {
  FilterProgram program;
  program.Add(BPF_LD | BPF_H | BPF_ABS, kSourcePort);
  program.Add(BPF_ST, 0);
  size_t toCrowdPart = 0;
  if (!crowd.empty()) {
    program.Add(BPF_LD | BPF_W | BPF_ABS, FilterProgram::kSourceAddress);
    program.MatchAddresses(HostOrder(crowd));
    toCrowdPart = program.Size();
    program.Add(BPF_JMP | BPF_JA, 0);
  }
  if (!known.empty()) {
    program.Add(BPF_LD | BPF_W | BPF_ABS, FilterProgram::kSourceAddress);
    program.MatchAddresses(HostOrder(known));
    program.Add(BPF_RET | BPF_K, kKnownDoor);
  }
  // The rest wait at the others' door while there is a crowd, and with the crowd while there is none.
  if (!crowd.empty()) program.Add(BPF_RET | BPF_K, kOthersDoor);
  // The crowd's part: a door from the crowd's first on, by address and port.
  const size_t crowdPart = program.Size();
  program.Add(BPF_LD | BPF_W | BPF_ABS, FilterProgram::kSourceAddress);
  program.Add(BPF_LDX | BPF_MEM, 0);
  program.Add(BPF_ALU | BPF_XOR | BPF_X, 0);
  program.Add(BPF_ALU | BPF_MOD | BPF_K, static_cast<uint32_t>(std::max(1, doorCount - kFirstCrowdDoor)));
  program.Add(BPF_ALU | BPF_ADD | BPF_K, kFirstCrowdDoor);
  program.Add(BPF_RET | BPF_A, 0);
  if (!crowd.empty()) program.Patch(toCrowdPart, static_cast<uint32_t>(crowdPart - toCrowdPart - 1));
  return program;
}

DoorFilters::Outcome DoorFilters::Gate(std::span<const int> doors, std::span<const DWORD> gated) {
  const auto make = [&](size_t first) { return GateProgram(gated.first(first)); };
  size_t count = Fitting(gated.size(), m_optionMemory, make);
  int refusal = 0;
  for (;;) {
    // Off first: a program that replaces another is charged beside it.
    Detach(doors);
    if (gated.empty()) return {};
    if (count == 0) return {false, gated.size(), refusal != 0 ? refusal : ENOMEM, refusal != 0};
    m_gateWasOn = true;
    const FilterProgram program = make(count);
    if (std::all_of(doors.begin(), doors.end(), [&](int door) { return Attach(door, SO_ATTACH_FILTER, program); }))
      return {true, gated.size() - count, refusal, refusal != 0};
    refusal = errno;
    if (refusal != ENOMEM) {
      Detach(doors);
      return {false, gated.size(), refusal, true};
    }
    count = Fewer(count);
  }
}

DoorFilters::Outcome DoorFilters::Steer(int door, std::span<const DWORD> crowd, std::span<const DWORD> known,
                                        int doorCount) {
  const auto make = [&](size_t first) { return SteeringProgram(crowd.first(first), known, doorCount); };
  size_t count = Fitting(crowd.size(), m_optionMemory, make);
  int refusal = 0;
  for (;;) {
    if (Attach(door, SO_ATTACH_REUSEPORT_CBPF, make(count))) return {true, crowd.size() - count, refusal, refusal != 0};
    refusal = errno;
    if (refusal != ENOMEM || count == 0) return {false, crowd.size(), refusal, true};
    count = Fewer(count);
  }
}

}  // namespace merix_internal
