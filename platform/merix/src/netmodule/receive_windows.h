// What the kernel keeps for an accepted socket, and the few that may keep more for a while. Without
// a size the kernel grows a connection's buffers to megabytes, on a loopback link from the start:
// a crowd that never reads or never finishes would hold gigabytes there. But a 16 KiB window halves
// the speed of a package of some hundred kilobytes, as the billing agent uploads, on a fast link;
// so a connection receiving such a package, from an address that holds few connections, gets a wide
// window for it when one of the few is free. Their kernel memory is small beside a crowd's.
#pragma once

#include <atomic>
#include <optional>

namespace merix_internal {

class ReceiveWindows {
 public:
  // Each way, for every accepted socket (the kernel doubles the figure for its own overhead).
  static constexpr int kNarrowBytes = 16 * 1024;
  // For a connection from an address the service has not told the module it knows (door_filters.h),
  // from its handshake on. In the moment a crowd comes, thousands of its connections wait at the
  // doors before any is refused, each holding what its window let it send: a narrow window keeps
  // that small. A seat's packages are short, and a long one still comes at some 270 MB/s on a
  // loopback link.
  static constexpr int kStrangerBytes = 4 * 1024;
  // The known addresses' door: the window scale is agreed at the handshake, from the door's locked
  // buffer, and this one lets a window hold the billing agent's whole upload. Only the service's
  // known peers wait there, a few at most (its queue is short), and a connection keeps it only
  // while it holds one of the few wide windows of that door.
  static constexpr int kKnownBytes = 256 * 1024;
  // The wide window of a connection from any other door: its scale, agreed from the door's narrow
  // buffer, lets it pass no further. Unlocked, the door would let a wider scale through, but the
  // kernel would then grow the buffer of a connection waiting there to megabytes for a peer
  // sending a byte a segment.
  static constexpr int kWideBytes = 64 * 1024;
  // Of each door's kind: a crowd that holds the others' does not slow a known peer.
  static constexpr int kMostWide = 8;

  // Whose door a connection came through, which set how wide its window may grow: the known
  // addresses', or another.
  enum class Peer { Known, Stranger };

  // A connection from the known addresses' door comes with its wide window: it keeps it, when its
  // address holds few connections and one of the few is free, and gets the size to narrow back to;
  // else it is narrowed at once, and gets nothing.
  std::optional<int> KeepWide(int fd, bool fewFromAddress);
  // Widens the socket's receive window when one of the few is free: the size it had, to narrow back
  // to; nothing when none is free.
  std::optional<int> Widen(int fd, Peer peer);
  // Narrows it again to the size it had, and gives its share back.
  void Narrow(int fd, int bytes, Peer peer);
  // Gives the share of a socket closed meanwhile back.
  void GiveBack(Peer peer) { Count(peer).fetch_sub(1, std::memory_order_relaxed); }
  int Wide(Peer peer) const { return Count(peer).load(std::memory_order_relaxed); }

 private:
  std::atomic<int>& Count(Peer peer) { return peer == Peer::Known ? m_knownWide : m_strangerWide; }
  const std::atomic<int>& Count(Peer peer) const { return peer == Peer::Known ? m_knownWide : m_strangerWide; }
  bool TakeOne(Peer peer);

  std::atomic<int> m_knownWide{0};
  std::atomic<int> m_strangerWide{0};
};

}  // namespace merix_internal
