// The descriptors this process may open, and the share of them each of its server modules may
// hold for connections. A module's "maxconnections" never reaches past its share, so that no
// flood of connections leaves the process unable to open its own links, files and logs.
#pragma once

#include <cstddef>

// Descriptors kept for the process's own use: links to other servers, files, logs, the modules'
// own event and listening descriptors, UDP sockets.
constexpr size_t kOwnDescriptorReserve = 256;

struct DescriptorLimit {
  size_t before;  // the soft limit found
  size_t now;     // the soft limit in force
};
// Raises the soft limit of open descriptors (RLIMIT_NOFILE) to the hard limit.
DescriptorLimit AfxRaiseDescriptorLimit();

// How many server modules the process runs at once (1 unless told); set before they start.
void AfxSetNetModuleCount(size_t modules);
// The connections one server module may hold: the soft limit less the reserve, shared evenly
// among the modules; at least 1.
size_t AfxNetModuleConnectionShare();
