/*
 * Polls the socket and the signal's descriptor together; when both are readable, the signal wins
 * and the result is false.
 */
#include "wait_readable.h"

#include <poll.h>

#include <cerrno>

namespace agentconfig {

bool WaitReadable(int fd, const StopSignal& wake, int milliseconds) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
  for (;;) {
    const int n = poll(p, 2, milliseconds);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p[0].revents & POLLIN) && !(p[1].revents & POLLIN);
  }
}

}  // namespace agentconfig
