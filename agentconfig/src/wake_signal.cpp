/*
 * Wraps an eventfd that is written but not read here, so once raised it stays readable and also
 * ends later waits at once.
 */
#include "wake_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace agentconfig {

WakeSignal::WakeSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (m_fd >= 0) close(m_fd);
}

void WakeSignal::Raise() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

bool WakeSignal::Raised() const {
  // A zero timeout makes this a query that does not block.
  pollfd p{m_fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

bool WaitReadable(int fd, const WakeSignal& wake, int milliseconds) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
  for (;;) {
    const int n = poll(p, 2, milliseconds);
    if (n < 0 && errno == EINTR) continue;
    // A raised signal beats data that is ready too.
    return n > 0 && (p[0].revents & POLLIN) && !(p[1].revents & POLLIN);
  }
}

}  // namespace agentconfig
