// What the kernel holds for the TCP sockets of some local ports (in this network namespace): each
// socket's queues and the reserve charged to it, summed, as the machine's TCP memory counts them.
// Sockets the process has closed but the kernel still holds count too.
#pragma once
#include <win/types.h>

#include <optional>
#include <vector>

// Where it goes, in bytes: what the sockets have received and not been read, what is queued to
// send, and the reserve the kernel has charged them ahead of use.
struct SocketCharges {
  long sockets = 0, receivedBytes = 0, sendBytes = 0, reserveBytes = 0;
  long Kib() const { return (receivedBytes + sendBytes + reserveBytes) / 1024; }
};

// Nothing when the kernel's socket diagnostics cannot be read.
std::optional<SocketCharges> ChargesOfPorts(const std::vector<WORD>& ports);
// A listening socket's connections waiting to be accepted, and the most it queues.
struct ListenQueue {
  long waiting = 0, most = 0;
};
// Those of the listening sockets of the port; none when they cannot be read.
std::vector<ListenQueue> ListenQueuesOfPort(WORD port);
// The connections this network namespace's listening sockets dropped for a full queue so far
// (ListenOverflows of /proc/net/netstat); -1 when it cannot be read.
long ListenOverflows();
// In KiB; -1 when they cannot be read.
long TcpKibOfPorts(const std::vector<WORD>& ports);
