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
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr size_t kOpBytes = sizeof(inet_diag_bc_op);
constexpr int kListenState = 10;  // TCP_LISTEN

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

// Reads the dump to its end, handing each socket's message to take; false when it failed.
template <class Take>
bool ReadDump(int diag, const Take& take) {
  alignas(nlmsghdr) char reply[65536];
  for (;;) {
    ssize_t got = recv(diag, reply, sizeof reply, 0);
    if (got <= 0) return false;
    for (auto* message = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(message, got);
         message = NLMSG_NEXT(message, got)) {
      if (message->nlmsg_type == NLMSG_DONE) return true;
      if (message->nlmsg_type == NLMSG_ERROR) return false;
      take(message);
    }
  }
}

// Asks for the TCP sockets of the ports in the states (a mask of 1 << state), with the extension
// ext (0: none), and hands each socket's message to take; false when the dump could not be read.
template <class Take>
bool DumpPorts(const std::vector<WORD>& ports, uint32_t states, uint8_t ext, const Take& take) {
  if (ports.empty() || ports.size() > 16) return false;  // the filter's jumps fit in their fields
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
  ask->idiag_states = states;
  ask->idiag_ext = ext ? static_cast<uint8_t>(1 << (ext - 1)) : 0;
  auto* bytecode = reinterpret_cast<rtattr*>(request.data() + NLMSG_SPACE(sizeof(inet_diag_req_v2)));
  bytecode->rta_type = INET_DIAG_REQ_BYTECODE;
  bytecode->rta_len = static_cast<unsigned short>(RTA_LENGTH(filterBytes));
  std::memcpy(RTA_DATA(bytecode), filter.data(), filterBytes);

  const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return false;
  const bool answered =
      send(diag, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size()) && ReadDump(diag, take);
  close(diag);
  return answered;
}

}  // namespace

std::optional<SocketCharges> ChargesOfPorts(const std::vector<WORD>& ports) {
  SocketCharges charges;
  if (!DumpPorts(ports, ~0u, INET_DIAG_SKMEMINFO, [&](const nlmsghdr* message) { AddCharges(message, charges); }))
    return std::nullopt;
  return charges;
}

std::vector<ListenQueue> ListenQueuesOfPort(WORD port) {
  std::vector<ListenQueue> queues;
  DumpPorts({port}, 1u << kListenState, 0, [&](const nlmsghdr* header) {
    // A listening socket's receive queue is its connections waiting to be accepted, its send
    // queue the most it holds.
    const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    queues.push_back({static_cast<long>(message->idiag_rqueue), static_cast<long>(message->idiag_wqueue)});
  });
  return queues;
}

long ListenOverflows() {
  // Two lines of TcpExt: the names, then the figures in the same order.
  std::ifstream netstat("/proc/net/netstat");
  for (std::string names, figures; std::getline(netstat, names) && std::getline(netstat, figures);) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream name(names), figure(figures);
    for (std::string key, value; name >> key && figure >> value;)
      if (key == "ListenOverflows") return std::stol(value);
  }
  return -1;
}

long TcpKibOfPorts(const std::vector<WORD>& ports) {
  const std::optional<SocketCharges> charges = ChargesOfPorts(ports);
  return charges ? charges->Kib() : -1;
}
