#include "crowd_doors.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>

#include "filter_code.h"

namespace merix_internal {
namespace {

using filter_code::Jump;
using filter_code::kSourceAddress;
using filter_code::Statement;

// The source port, in the TCP header after an IP header without options (one with options only
// spreads the crowd otherwise).
constexpr uint32_t kSourcePort = static_cast<uint32_t>(SKF_NET_OFF) + 20;

}  // namespace

bool CrowdDoors::Refused(DWORD ipv4, Clock::time_point now) {
  if (const auto known = m_lastRefused.find(ipv4); known != m_lastRefused.end()) {
    known->second = now;
    return false;
  }
  if (m_lastRefused.size() >= kMostAddresses) return false;
  m_lastRefused.emplace(ipv4, now);
  return true;
}

bool CrowdDoors::Forget(Clock::time_point now) {
  return std::erase_if(m_lastRefused, [&](const auto& entry) { return now - entry.second >= kRemembered; }) > 0;
}

std::vector<DWORD> CrowdDoors::Crowd() const {
  std::vector<DWORD> crowd;
  crowd.reserve(m_lastRefused.size());
  for (const auto& [ipv4, lastRefused] : m_lastRefused) crowd.push_back(ipv4);
  std::sort(crowd.begin(), crowd.end());
  return crowd;
}

bool CrowdDoors::Know(std::vector<DWORD> addresses) {
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  if (addresses.size() > kMostKnown) addresses.resize(kMostKnown);
  if (addresses == m_known) return false;
  m_known = std::move(addresses);
  return true;
}

std::vector<sock_filter> CrowdDoors::Program(const std::vector<DWORD>& crowd, const std::vector<DWORD>& known,
                                             int doors) {
  const size_t crowdCount = std::min(crowd.size(), kMostAddresses);
  const size_t knownCount = std::min(known.size(), kMostKnown);
  std::vector<sock_filter> program;
  program.reserve(11 + 2 * (crowdCount + knownCount));
  program.push_back(Statement(BPF_LD | BPF_H | BPF_ABS, kSourcePort));
  program.push_back(Statement(BPF_ST, 0));
  program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, kSourceAddress));
  // Each comparison that matches jumps on, to the known addresses' door or to the crowd's part at
  // the end, once the places of those are known.
  std::vector<size_t> toKnownDoor, toCrowd;
  const auto compare = [&](DWORD ipv4, std::vector<size_t>& to) {
    program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, ntohl(ipv4), 0, 1));
    to.push_back(program.size());
    program.push_back(Statement(BPF_JMP | BPF_JA, 0));
  };
  for (size_t i = 0; i < crowdCount; ++i) compare(crowd[i], toCrowd);
  for (size_t i = 0; i < knownCount; ++i) compare(known[i], toKnownDoor);
  // The rest wait at the others' door while there is a crowd, and with the crowd's part while none.
  if (crowdCount > 0)
    program.push_back(Statement(BPF_RET | BPF_K, kOthersDoor));
  else if (knownCount > 0)
    program.push_back(Statement(BPF_JMP | BPF_JA, 1));
  const size_t knownDoor = program.size();
  if (knownCount > 0) program.push_back(Statement(BPF_RET | BPF_K, kKnownDoor));
  // The crowd's part: a door from the crowd's first on, by address and port.
  const size_t crowdPart = program.size();
  program.push_back(Statement(BPF_LDX | BPF_MEM, 0));
  program.push_back(Statement(BPF_ALU | BPF_XOR | BPF_X, 0));
  program.push_back(Statement(BPF_ALU | BPF_MOD | BPF_K, static_cast<uint32_t>(std::max(1, doors - kFirstCrowdDoor))));
  program.push_back(Statement(BPF_ALU | BPF_ADD | BPF_K, kFirstCrowdDoor));
  program.push_back(Statement(BPF_RET | BPF_A, 0));
  for (size_t at : toKnownDoor) program[at].k = static_cast<uint32_t>(knownDoor - at - 1);
  for (size_t at : toCrowd) program[at].k = static_cast<uint32_t>(crowdPart - at - 1);
  return program;
}

bool CrowdDoors::Apply(int fd, const std::vector<DWORD>& crowd, const std::vector<DWORD>& known, int doors) {
  std::vector<sock_filter> program = Program(crowd, known, doors);
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &filter, sizeof filter) == 0;
}

}  // namespace merix_internal
