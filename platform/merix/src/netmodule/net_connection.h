// One accepted connection of the server module. Everything it does runs on the thread of its
// reactor, so the callbacks of one connection come one after another, while connections on other
// threads run in parallel. It reads and writes with plain non-blocking calls and hears from the
// reactor only when the socket has more to give or room again.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <win/types.h>

#include "package_framer.h"
#include "reactor.h"

namespace merix_internal {

class NetServer;

class NetConnection final : public std::enable_shared_from_this<NetConnection>, private Reactor::Watcher {
 public:
  // Takes the descriptor (non-blocking, adopted by the reactor already).
  NetConnection(NetServer& server, Reactor& reactor, int fd, SOCKET id, DWORD ipv4);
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

  // The connection whose package the service is handling on this thread, if any: the service's
  // calls about it need not look it up.
  static NetConnection* Delivering();

 private:
  void OnEvents(uint32_t events) override;
  // Reads while the socket may hold more; toTheEnd reads until it is empty.
  void ReadAll(bool toTheEnd);
  // False when the connection is to end.
  bool TakeBytes(size_t count);
  // False when the connection is to end; delivered tells whether a package went through.
  bool DeliverWholePackages(bool& delivered);
  void Deliver(BYTE* request);
  // A reply to a package of the read under way: gathered with the others of the read.
  void AppendReply(const BYTE* bytes, size_t count);
  // Sends the gathered replies; what the socket does not take is queued.
  void SendReplies();
  bool Append(const BYTE* bytes, size_t count);
  // Writes what is queued until it is all out or the socket is full; then waits for room.
  void WriteMore();
  // Closes the socket; the connection finishes at once, or when it has begun.
  void CloseSocket();
  void Finish();
  // A package begun and not finished within the server's time closes the connection.
  void WatchIncomplete();
  void OnIncompleteTimer();

  NetServer& m_server;
  Reactor& m_reactor;
  int m_fd;
  const SOCKET m_id;
  const DWORD m_ipv4;

  PackageFramer m_framer;
  bool m_incompleteTimerArmed = false;
  std::chrono::steady_clock::time_point m_incompleteSince;
  std::vector<BYTE> m_pending;  // queued while a write is under way
  std::vector<BYTE> m_writing;  // going out, of which m_written bytes are out
  size_t m_written = 0;
  bool m_waitingWritable = false;
  bool m_closing = false;
  bool m_begun = false;
  bool m_finished = false;
};

}  // namespace merix_internal
