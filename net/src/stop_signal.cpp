/*
 * Keeps a stop flag in an eventfd that can be polled. Raise adds to its counter and Reset reads it
 * back to zero, so one Reset undoes several raises; being non-blocking, it returns at once when
 * nothing was raised.
 */
#include <net/stop_signal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

StopSignal::StopSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (m_fd >= 0) close(m_fd);
}

void StopSignal::Raise() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

void StopSignal::Reset() {
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(m_fd, &count, sizeof count);
}

bool StopSignal::Raised() const {
  pollfd p{m_fd, POLLIN, 0};
  return m_fd >= 0 && poll(&p, 1, 0) > 0;
}
