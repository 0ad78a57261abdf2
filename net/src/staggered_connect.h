// One address connected to by staggered attempts. A server's full listening queue drops a
// connection's opening segment, which the system sends again only after a second; so while none
// has connected, a new attempt starts every quarter of a second (four in all), each taking the
// next place that comes free, and the first connected is kept. Any attempt's failure ends them
// all, as a refusal or an unreachable host holds for every one.
#pragma once

#include <win/types.h>

// A non-blocking, not yet connected socket when the attempt could start; -1 otherwise.
using AttemptStarter = int (*)(DWORD address, WORD port, DWORD localAddress);

// The connected socket, still non-blocking, or -1 when none connected within the time or the
// cancel descriptor (ignored when negative) became readable.
int ConnectStaggered(DWORD address, WORD port, DWORD localAddress, int waitMs, int cancelFd, AttemptStarter start);
