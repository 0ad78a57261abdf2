#include "receive_windows.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace merix_internal {
namespace {

// The buffer and the window's clamp together: raising the buffer alone leaves the window where the
// handshake clamped it.
void SetReceiveWindow(int fd, int bytes) {
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  setsockopt(fd, IPPROTO_TCP, TCP_WINDOW_CLAMP, &bytes, sizeof bytes);
}

}  // namespace

int ReceiveWindows::Widen(int fd) {
  for (int wide = m_wide.load(std::memory_order_relaxed); wide < kMostWide;) {
    if (m_wide.compare_exchange_weak(wide, wide + 1, std::memory_order_relaxed)) {
      // The kernel reports twice the size it was given: its own overhead.
      int had = 0;
      socklen_t size = sizeof had;
      if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &had, &size) != 0 || had / 2 <= 0) had = 2 * kNarrowBytes;
      SetReceiveWindow(fd, kWideBytes);
      return had / 2;
    }
  }
  return 0;
}

void ReceiveWindows::Narrow(int fd, int bytes) {
  if (fd >= 0) SetReceiveWindow(fd, bytes);
  m_wide.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace merix_internal
