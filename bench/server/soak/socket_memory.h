// What the kernel holds for the TCP sockets of some local ports (in this network namespace): each
// socket's queues and the reserve charged to it, summed, as the machine's TCP memory counts them.
// Sockets the process has closed but the kernel still holds count too.
#pragma once
#include <win/types.h>

#include <vector>

// In KiB; -1 when the kernel's socket diagnostics cannot be read.
long TcpKibOfPorts(const std::vector<WORD>& ports);
