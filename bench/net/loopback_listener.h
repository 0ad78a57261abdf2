// A non-blocking listening socket on 127.0.0.1 at a port the system chooses, for the benches'
// yardsticks.
#pragma once

#include <win/types.h>

// The socket, its port in port.
int ListenOnLoopback(WORD& port);
