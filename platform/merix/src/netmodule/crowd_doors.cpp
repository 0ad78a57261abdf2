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
constexpr uint32_t kFirstDoor = 0;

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

std::vector<sock_filter> CrowdDoors::Program(const std::vector<DWORD>& crowd, int doors) {
  const size_t count = std::min(crowd.size(), kMostAddresses);
  std::vector<sock_filter> program;
  program.reserve(9 + 2 * count);
  program.push_back(Statement(BPF_LD | BPF_H | BPF_ABS, kSourcePort));
  program.push_back(Statement(BPF_ST, 0));
  program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, kSourceAddress));
  // Each comparison that matches jumps to the crowd's part at the end; the first door is for the
  // rest, and only while there is a crowd.
  for (size_t i = 0; i < count; ++i) {
    program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, ntohl(crowd[i]), 0, 1));
    program.push_back(Statement(BPF_JMP | BPF_JA, static_cast<uint32_t>(2 * (count - i - 1) + 1)));
  }
  if (count > 0) program.push_back(Statement(BPF_RET | BPF_K, kFirstDoor));
  // The crowd's part: a door after the first, by address and port.
  program.push_back(Statement(BPF_LDX | BPF_MEM, 0));
  program.push_back(Statement(BPF_ALU | BPF_XOR | BPF_X, 0));
  program.push_back(Statement(BPF_ALU | BPF_MOD | BPF_K, static_cast<uint32_t>(std::max(1, doors - 1))));
  program.push_back(Statement(BPF_ALU | BPF_ADD | BPF_K, 1));
  program.push_back(Statement(BPF_RET | BPF_A, 0));
  return program;
}

bool CrowdDoors::Apply(int fd, const std::vector<DWORD>& crowd, int doors) {
  std::vector<sock_filter> program = Program(crowd, doors);
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &filter, sizeof filter) == 0;
}

}  // namespace merix_internal
