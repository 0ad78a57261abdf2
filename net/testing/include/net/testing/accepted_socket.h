// The socket a server module running in the test's own process accepted for a peer, found among
// the process's descriptors by the peer's own end. Several listening sockets share a port, so
// peers that connect one after another may be accepted in another order: a test that needs the
// order waits for each accept.
#pragma once

#include <vector>

#include <net/testing/tcp_peer.h>

namespace loopback {

// -1 while there is none.
int AcceptedSocketOf(const TcpPeer& peer);
// True once the server holds the peer's connection, within 5 s.
bool WaitUntilAccepted(const TcpPeer& peer);
// The process's listening sockets on the port: a server module's doors.
std::vector<int> ListeningSocketsOn(WORD port);

}  // namespace loopback
