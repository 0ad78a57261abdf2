// What the kernel keeps for an accepted socket, and the few that may keep more for a while. Without
// a size the kernel grows a connection's buffers to megabytes, on a loopback link from the start:
// a crowd that never reads or never finishes would hold gigabytes there. But a 16 KiB window halves
// the speed of a package of some hundred kilobytes, as the billing agent uploads, on a fast link;
// so a connection receiving such a package, from an address that holds few connections, gets a wide
// window for it when one of the few is free. Their kernel memory is small beside a crowd's.
#pragma once

#include <atomic>

namespace merix_internal {

class ReceiveWindows {
 public:
  // Each way, for every accepted socket (the kernel doubles the figure for its own overhead).
  static constexpr int kNarrowBytes = 16 * 1024;
  // At most 64 KiB: the window scale is agreed at the handshake, from the door's locked narrow
  // buffer. Unlocked, it would let a wider scale through, but the kernel would then grow the buffer
  // of a connection waiting at the door to megabytes for a peer sending a byte a segment.
  static constexpr int kWideBytes = 64 * 1024;
  static constexpr int kMostWide = 8;
  // For a connection from an address the service has not told the module it knows (crowd_doors.h),
  // from its handshake on. In the moment a crowd comes, thousands of its connections wait at the
  // doors before any is refused, each holding what its window let it send: a narrow window keeps
  // that small. A known peer, as the billing agent is, keeps the speed of the narrow window above;
  // a seat's packages are short, and a long one still comes at some 200 MB/s on a loopback link.
  static constexpr int kStrangerBytes = 4 * 1024;

  // Widens the socket's receive window when one of the few is free: the size it had, to narrow back
  // to; 0 when none is free.
  int Widen(int fd);
  // Narrows it again to the size it had; an fd of -1 is closed already and only gives its share back.
  void Narrow(int fd, int bytes);
  int Wide() const { return m_wide.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> m_wide{0};
};

}  // namespace merix_internal
