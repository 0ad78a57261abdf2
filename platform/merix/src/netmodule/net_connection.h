// One accepted connection of the server module. Everything it does runs on the thread of its
// reactor, so the callbacks of one connection come one after another, while connections on other
// threads run in parallel. It reads and writes with plain non-blocking calls and hears from the
// reactor only when the socket has more to give or room again. While replies wait for the peer to
// read them, none of its packages are handled and its socket is not read: a peer that does not
// read holds little, and is closed once the package time-out has passed without its replies going
// out.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <win/types.h>

#include "buffer_budget.h"
#include "byte_buffer.h"
#include "coarse_clock.h"
#include "package_framer.h"
#include "reactor.h"
#include "receive_windows.h"

namespace merix_internal {

class NetServer;

class NetConnection final : public std::enable_shared_from_this<NetConnection>,
                            private Reactor::Watcher,
                            private BufferAccount::Owner {
 public:
  // Where a connection is in its life. Its socket is open from Waiting to Lingering.
  enum class State {
    Waiting,    // handed to its loop, its first turn to come
    Open,       // read and written
    Closing,    // closes once what was queued before has gone out
    Lingering,  // sent a bad package: read no further, closed at its time
    Closed,     // closed before its first turn, which finishes it
    Finished,   // the service has heard of its close
  };

  // Where a connection comes from.
  struct Origin {
    SOCKET id;
    DWORD ipv4;
    ReceiveWindows::Peer door;  // whose door it came through, which sets how wide its window may grow
    bool known;                 // from an address the service knows: it may take the budget's reserve
    // Its address holds few connections, as a seat's or the console's does: its first turn comes
    // before the backlog of its loop (Reactor::PostAhead), and a long package of it may come
    // through a wide window (ReceiveWindows), as wide as its door lets it grow.
    bool fewFromAddress;
  };

  // Takes the descriptor (non-blocking; the reactor has adopted the connection already). What it
  // holds beyond its allowance comes from the budget; lastActive is set at each read that brings
  // whole packages.
  NetConnection(NetServer& server, Reactor& reactor, BufferBudget& budget, int fd, const Origin& origin,
                std::atomic<CoarseClock::rep>& lastActive);
  ~NetConnection();

  SOCKET Id() const { return m_id; }
  DWORD Ipv4() const { return m_ipv4; }

  // All are safe from any thread; the work happens on the connection's thread.
  void Begin();
  void Queue(std::vector<BYTE> bytes);
  // Ends the connection once what was queued before has gone out.
  void Shutdown();
  // Ends the connection now, dropping what was not sent.
  void Abort();

  // The connection whose package, start or close the service is handling on this thread, if any:
  // the service's calls about it need not look it up.
  static NetConnection* Delivering();

 private:
  using Clock = std::chrono::steady_clock;

  void FirstTurn();
  void OnEvents(uint32_t events) override;
  // Reads once; reads on in a later turn of the loop while the socket may hold more.
  void ReadSome();
  void ReadInNextTurn();
  // False when the connection is to end.
  bool TakeBytes(size_t count);
  // Ends the connection from its read.
  void StopReading();
  // False when the connection is to end; delivered tells whether a package went through.
  bool DeliverWholePackages(bool& delivered);
  void Deliver(BYTE* request);
  // A reply to a package of the read under way: gathered with the others of the read.
  void AppendReply(const BYTE* bytes, size_t count);
  // Sends the gathered replies; what the socket does not take is queued.
  void SendReplies();
  // Queues bytes; false when the connection is closed for them.
  bool Append(const BYTE* bytes, size_t count);
  // Writes what is queued until it is all out or the socket is full; then waits for room.
  void WriteMore();
  bool RepliesWait() const { return !m_writing.empty() || !m_pending.empty(); }
  // Once the replies that waited are out: the packages kept meanwhile, then the socket again.
  void Resume();
  // After a bad package the connection is read no further and closed a little later. A crowd that
  // connects again the moment it is closed waits that time in places of its own, not in the
  // kernel's queue of connections ahead of a booting seat.
  void Linger();
  // The memory of its own buffers.
  size_t BufferBytes() const { return m_framer.Capacity() + m_pending.capacity() + m_writing.capacity(); }
  // Takes what the connection holds into its account; false (logged) when the module has no room.
  bool Account();
  // Posts the close of a connection whose buffers go to a newcomer (BufferAccount::Owner).
  void GiveWay() override;
  void LogGaveWay();
  // An orderly close leaves the kernel to deliver what it still holds for the peer. A peer closed
  // for not reading or for holding buffers is reset instead: its unread replies would otherwise
  // stay in the kernel, held by no descriptor, until TCP gave up on it.
  enum class Ending { Orderly, Reset };
  // Closes the socket; the connection finishes at once, or at its first turn.
  void CloseSocket(Ending ending = Ending::Orderly);
  void Finish();
  bool SocketOpen() const { return m_state != State::Closed && m_state != State::Finished; }
  // A wide window while the rest of a package begun is longer than the narrow one, if one is free.
  void FitWindow();
  void NarrowWindow();
  // The package time-out closes a connection whose package is begun and not finished, or whose
  // replies wait for the peer to read, for that long; a lingering one closes at its time.
  void WatchDeadlines();
  void OnDeadline();
  // When the package time-out counted from since runs out; none for none.
  std::optional<Clock::time_point> Due(std::optional<Clock::time_point> since) const;
  void CancelTimer();

  NetServer& m_server;
  Reactor& m_reactor;
  int m_fd;
  const SOCKET m_id;
  const DWORD m_ipv4;
  const ReceiveWindows::Peer m_door;
  const bool m_fewFromAddress;

  std::atomic<CoarseClock::rep>& m_lastActive;  // the module's, read when every place is taken

  // The loop's thread only, as all that follows.
  State m_state = State::Waiting;
  PackageFramer m_framer;
  BufferAccount m_account;
  std::optional<Reactor::TimerId> m_timer;             // at the earliest deadline, or earlier
  std::optional<Clock::time_point> m_incompleteSince;  // of the package begun and not finished
  std::optional<Clock::time_point> m_waitingSince;     // of the replies the peer has not read
  Clock::time_point m_lingerUntil;                     // while Lingering
  ByteBuffer m_pending;                                // queued while a write is under way
  ByteBuffer m_writing;                                // going out, of which m_written bytes are out
  size_t m_written = 0;
  bool m_waitingWritable = false;
  // Replies wait: packages already read are kept, the socket is not read.
  bool m_paused = false;
  // The peer has finished sending: reads go on to its end, which no later report would announce.
  bool m_peerEnded = false;
  bool m_readPosted = false;
  bool m_resumePosted = false;
  std::optional<int> m_narrowTo;  // while its window is wide: the receive size it narrows back to
};

}  // namespace merix_internal
