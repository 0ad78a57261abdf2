// Whether another program listens on a stand-in's port. The stand-ins' servers share their port
// with any socket of this user that allows it (SO_REUSEPORT), as the tests' servers do, so a second
// set of stand-ins, started for another program folder, would listen beside the first and take half
// its connections. A connection tells: a bind that shares with none would fail on the connections
// of an earlier run still closing on the port too.
#pragma once

#include <net/testing/sockets.h>
#include <win/types.h>

#include <sys/socket.h>
#include <unistd.h>

inline bool SomeoneListens(const char* address, WORD port) {
  if (port == 0) return false;
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in at = loopback::Address(address, port);
  const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
  close(probe);
  return answered;
}
