// The console's TCP client socket: connects like SocketEx but waits up to 20 s for each part of
// a reply, and a time-out, a closed link or a foreign reply ends the receive without a log line.
// Every TCP exchange of the console goes through it.
#pragma once

#include <net/socket_ex.h>

constexpr SocketExReceive kConsoleReceive{20000, false};

class ConsoleSocket : public SocketEx {
 public:
  // A readable cancel descriptor ends its connection attempts and waits at once (see StopSignal).
  explicit ConsoleSocket(int cancelFd = -1) : SocketEx(kConsoleReceive, cancelFd) {}
};
