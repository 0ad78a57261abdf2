// One address connected to by staggered attempts. A server's full listening queue drops a
// connection's opening segment, which the system sends again only after a second; so while none
// has connected, a new attempt starts every tenth of a second, each a chance at the next place that
// comes free, and the first connected is kept. At most four are under way: the first stays, for a
// server far away, and of the others the oldest, whose opening segment was dropped, makes way for
// the next, so that no more than four of one call can ever reach the server at once. Any
// attempt's failure ends them all, as a refusal or an unreachable host holds for every one.
#pragma once

#include <win/types.h>

// The connected socket, still non-blocking and closing hard (a reset, as every link of SocketEx), or
// -1 when none connected within the time or the cancel descriptor (ignored when negative) became
// readable. The local address (network byte order) is the link's own end; any when 0.
int ConnectStaggered(DWORD address, WORD port, DWORD localAddress, int waitMs, int cancelFd);
