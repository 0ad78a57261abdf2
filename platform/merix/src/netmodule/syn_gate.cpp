/*
 * Keeps a count of refusals for each address and a sorted list of those that reached the limit,
 * and turns such a list into a classic BPF program for a socket. Refused and Reopen change only
 * the list and return true when it changed; a socket keeps its old filter until Apply gets the new
 * list.
 */
#include "syn_gate.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "filter_code.h"

namespace merix_internal {
namespace {

using filter_code::Jump;
using filter_code::kSourceAddress;
using filter_code::Statement;

// Offsets the filter reads at, in the TCP header.
constexpr uint32_t kTcpFlags = 13;
constexpr uint32_t kSynAndAck = 0x12;
constexpr uint32_t kSynAlone = 0x02;
constexpr uint32_t kKeep = 0xFFFFFFFF;  // the whole segment
constexpr uint32_t kDrop = 0;

}  // namespace

bool SynGate::Refused(DWORD ipv4, Clock::time_point now) {
  // With the table full, a new address is not counted, so the list, a subset of it, never outgrows
  // what Program takes.
  if (m_refused.size() >= kMostAddresses && !m_refused.contains(ipv4)) return false;
  Refusals& refusals = m_refused[ipv4];
  // Only the eighth refusal matches; later ones return false, so an address is never listed twice.
  if (++refusals.count != kRefusalsBeforeClosing) return false;
  refusals.closedSince = now;
  m_closed.insert(std::upper_bound(m_closed.begin(), m_closed.end(), ipv4), ipv4);
  return true;
}

bool SynGate::Reopen(const std::function<bool(DWORD)>& holdsAll, Clock::time_point now) {
  bool changed = false;
  std::erase_if(m_refused, [&](const auto& entry) {
    const auto& [ipv4, refusals] = entry;
    const bool closed = refusals.closedSince != Clock::time_point{};
    // An address still counting has no closing time and is forgotten without the wait, its count
    // lost.
    if (holdsAll(ipv4) || (closed && now - refusals.closedSince < kClosedAtLeast)) return false;
    if (closed) {
      std::erase(m_closed, ipv4);
      changed = true;
    }
    return true;
  });
  return changed;
}

std::vector<sock_filter> SynGate::Program(const std::vector<DWORD>& addresses) {
  const size_t count = std::min(addresses.size(), kMostAddresses);
  std::vector<sock_filter> program;
  program.reserve(5 + 2 * count);
  // Anything but an opening segment passes.
  program.push_back(Statement(BPF_LD | BPF_B | BPF_ABS, kTcpFlags));
  program.push_back(Statement(BPF_ALU | BPF_AND | BPF_K, kSynAndAck));
  // SYN alone skips the return below and goes on to the addresses; SYN with ACK (0x12) falls into
  // it.
  program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, kSynAlone, 1, 0));
  program.push_back(Statement(BPF_RET | BPF_K, kKeep));
  program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, kSourceAddress));
  // A drop right after each comparison: no jump ever reaches further than the next instruction.
  for (size_t i = 0; i < count; ++i) {
    // The filter loads the packet's word in host order, so the address is converted to match.
    program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, ntohl(addresses[i]), 0, 1));
    program.push_back(Statement(BPF_RET | BPF_K, kDrop));
  }
  program.push_back(Statement(BPF_RET | BPF_K, kKeep));
  return program;
}

bool SynGate::Apply(int fd, const std::vector<DWORD>& addresses) {
  if (addresses.empty()) {
    int none = 0;
    // ENOENT means no filter was attached, which is the state wanted.
    return setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &none, sizeof none) == 0 || errno == ENOENT;
  }
  std::vector<sock_filter> program = Program(addresses);
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

}  // namespace merix_internal
