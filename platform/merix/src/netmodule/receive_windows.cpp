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

bool ReceiveWindows::TakeOne(Peer peer) {
  std::atomic<int>& wide = Count(peer);
  for (int held = wide.load(std::memory_order_relaxed); held < kMostWide;) {
    if (wide.compare_exchange_weak(held, held + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

std::optional<int> ReceiveWindows::KeepWide(int fd, bool fewFromAddress) {
  if (fewFromAddress && TakeOne(Peer::Known)) return kNarrowBytes;
  SetReceiveWindow(fd, kNarrowBytes);
  return std::nullopt;
}

std::optional<int> ReceiveWindows::Widen(int fd, Peer peer) {
  if (!TakeOne(peer)) return std::nullopt;
  // The kernel reports twice the size it was given: its own overhead.
  int had = 0;
  socklen_t size = sizeof had;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &had, &size) != 0 || had / 2 <= 0) had = 2 * kNarrowBytes;
  SetReceiveWindow(fd, peer == Peer::Known ? kKnownBytes : kWideBytes);
  return had / 2;
}

void ReceiveWindows::Narrow(int fd, int bytes, Peer peer) {
  SetReceiveWindow(fd, bytes);
  GiveBack(peer);
}

}  // namespace merix_internal
