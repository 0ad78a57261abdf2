// The descriptors this process may open, and how its server modules share them for connections:
// each module may always hold a floor of them and borrows beyond it while they are free, and all
// together never reach past the soft limit less a reserve, so that no flood of connections leaves
// the process unable to open its own links, files and logs.
#pragma once

#include <cstddef>

// Descriptors kept for the process's own use (links to other servers, files, logs, the modules'
// own event and listening descriptors, UDP sockets) out of a soft limit: a sixteenth of it, at
// least 256. Half of it also serves newcomers while the connections closed for them are still open.
size_t AfxOwnDescriptorReserve(size_t limit);

struct DescriptorLimit {
  size_t before;  // the soft limit found
  size_t now;     // the soft limit in force
};
// Raises the soft limit of open descriptors (RLIMIT_NOFILE) to the hard limit.
DescriptorLimit AfxRaiseDescriptorLimit();
// The soft limit now.
size_t AfxDescriptorLimit();

// How many server modules the process runs at once (1 unless told), before they start: each may
// always hold a share of (soft limit - reserve) / (2 x modules) connections, and the other half
// goes to whichever module takes it first, while it is free.
void AfxSetNetModuleCount(size_t modules);
size_t AfxNetModuleCount();
