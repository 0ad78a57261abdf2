// The UDP sockets on which the console hears the server's pushes.
#pragma once

#include <win/types.h>

// Bound to any local address at the port (0 takes a free one), with a receive buffer of the size
// when one is given; -1 on failure, with errno kept.
int BindUdpListener(WORD port, int receiveBufferBytes = 0);
// The local port the socket is bound to.
WORD BoundUdpPort(int fd);
