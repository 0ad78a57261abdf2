#include "socket_memory.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kOpBytes = sizeof(inet_diag_bc_op);

// A filter that keeps the sockets whose local port is one of the ports, as the kernel runs it: a
// test of each port (two ops) in turn, a match going on to a jump to the end (kept), a miss past
// the jump to the next test; the last test's match ends there, its miss goes past the end (dropped).
std::vector<inet_diag_bc_op> PortFilter(const std::vector<WORD>& ports) {
  constexpr unsigned char kTest = 2 * kOpBytes, kTestAndJump = 3 * kOpBytes;
  const size_t length = ports.size() * kTestAndJump - kOpBytes;
  std::vector<inet_diag_bc_op> filter;
  for (size_t i = 0; i < ports.size(); ++i) {
    filter.push_back({INET_DIAG_BC_S_EQ, kTest, kTestAndJump});
    filter.push_back({0, 0, ports[i]});
    const size_t jumpAt = i * kTestAndJump + kTest;
    if (jumpAt < length) filter.push_back({INET_DIAG_BC_JMP, kOpBytes, static_cast<unsigned short>(length - jumpAt)});
  }
  return filter;
}

// Adds the charges of one socket's message: its receive and send queues and its reserve.
void AddCharges(const nlmsghdr* header, SocketCharges& charges) {
  const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  int length = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *message));
  for (auto* attribute = reinterpret_cast<const rtattr*>(message + 1); RTA_OK(attribute, length);
       attribute = RTA_NEXT(attribute, length)) {
    if (attribute->rta_type != INET_DIAG_SKMEMINFO || RTA_PAYLOAD(attribute) < SK_MEMINFO_VARS * sizeof(uint32_t))
      continue;
    // The kernel's counters are signed: a socket's reserve runs below zero for moments.
    int32_t memory[SK_MEMINFO_VARS];
    std::memcpy(memory, RTA_DATA(attribute), sizeof memory);
    ++charges.sockets;
    charges.receivedBytes += std::max(0, memory[SK_MEMINFO_RMEM_ALLOC]);
    charges.sendBytes += std::max(0, memory[SK_MEMINFO_WMEM_QUEUED]);
    charges.reserveBytes += std::max(0, memory[SK_MEMINFO_FWD_ALLOC]);
    return;
  }
}

// Reads the dump to its end, adding up the sockets' charges; false when it failed.
bool SumCharges(int diag, SocketCharges& charges) {
  alignas(nlmsghdr) char reply[65536];
  for (;;) {
    ssize_t got = recv(diag, reply, sizeof reply, 0);
    if (got <= 0) return false;
    for (auto* message = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(message, got);
         message = NLMSG_NEXT(message, got)) {
      if (message->nlmsg_type == NLMSG_DONE) return true;
      if (message->nlmsg_type == NLMSG_ERROR) return false;
      AddCharges(message, charges);
    }
  }
}

}  // namespace

std::optional<SocketCharges> ChargesOfPorts(const std::vector<WORD>& ports) {
  if (ports.empty() || ports.size() > 16) return std::nullopt;  // the filter's jumps fit in their fields
  const std::vector<inet_diag_bc_op> filter = PortFilter(ports);
  const size_t filterBytes = filter.size() * kOpBytes;
  std::vector<char> request(NLMSG_SPACE(sizeof(inet_diag_req_v2)) + RTA_SPACE(filterBytes));
  auto* header = reinterpret_cast<nlmsghdr*>(request.data());
  header->nlmsg_len = static_cast<uint32_t>(request.size());
  header->nlmsg_type = SOCK_DIAG_BY_FAMILY;
  header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  auto* ask = static_cast<inet_diag_req_v2*>(NLMSG_DATA(header));
  ask->sdiag_family = AF_INET;
  ask->sdiag_protocol = IPPROTO_TCP;
  ask->idiag_states = ~0u;
  ask->idiag_ext = 1 << (INET_DIAG_SKMEMINFO - 1);
  auto* bytecode = reinterpret_cast<rtattr*>(request.data() + NLMSG_SPACE(sizeof(inet_diag_req_v2)));
  bytecode->rta_type = INET_DIAG_REQ_BYTECODE;
  bytecode->rta_len = static_cast<unsigned short>(RTA_LENGTH(filterBytes));
  std::memcpy(RTA_DATA(bytecode), filter.data(), filterBytes);

  const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return std::nullopt;
  SocketCharges charges;
  const bool answered = send(diag, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size()) &&
                        SumCharges(diag, charges);
  close(diag);
  if (!answered) return std::nullopt;
  return charges;
}

long TcpKibOfPorts(const std::vector<WORD>& ports) {
  const std::optional<SocketCharges> charges = ChargesOfPorts(ports);
  return charges ? charges->Kib() : -1;
}
