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

bool ReceiveWindows::TakeOne(Door door) {
  std::atomic<int>& wide = Count(door);
  for (int held = wide.load(std::memory_order_relaxed); held < kMostWide;) {
    if (wide.compare_exchange_weak(held, held + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

int ReceiveWindows::KeepWide(int fd, bool fewFromAddress) {
  if (fewFromAddress && TakeOne(Door::Known)) return kNarrowBytes;
  SetReceiveWindow(fd, kNarrowBytes);
  return 0;
}

int ReceiveWindows::Widen(int fd, Door door) {
  if (!TakeOne(door)) return 0;
  // The kernel reports twice the size it was given: its own overhead.
  int had = 0;
  socklen_t size = sizeof had;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &had, &size) != 0 || had / 2 <= 0) had = 2 * kNarrowBytes;
  SetReceiveWindow(fd, door == Door::Known ? kKnownBytes : kWideBytes);
  return had / 2;
}

void ReceiveWindows::Narrow(int fd, int bytes, Door door) {
  if (fd >= 0) SetReceiveWindow(fd, bytes);
  Count(door).fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace merix_internal
