// The seat's one TCP link to the voice service, in the seat client's form: connects to the first
// reachable address of the configured list, sends whole packages from any thread and runs a
// receive thread that cuts the byte stream into packages and hands each to a callback.
//
// A connection attempt ends at once when the owner cancels connections (its stop), instead of
// waiting for an address that does not answer.
//
// Lock rules: the lock guards the connection, the callback, the bytes not yet sent and every send,
// and is never held across a connection attempt or any wait for the network, so a sender (the UI
// thread) never waits: a send while not connected fails at once, and what a full socket buffer
// does not take waits in the link for the receive thread to write it.
//
// A service that accepts and then says nothing is no link: a connection counts as answered once a
// whole package came on it, and is given up when a send waits the answer limit for any package
// to come back, or a package stays half-received that long (the framing cannot resync, so the
// owner connects anew).
//
// What follows a connection's first package waits in the link until the service has acknowledged
// that package. A service whose listening queue is full answers a connection with a SYN cookie and
// drops the handshake's end; a resend of the first segment later finds its place, but a segment
// past it finds no cookie to check and resets the connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <net/lock.h>
#include <net/stop_signal.h>
#include <merix/thread_annotations.h>
#include <net/thread_ex.h>
#include <win/types.h>

#include "seat_framing.h"

namespace merix {

// Called once per received package on the receive thread with a new[] copy that the callee frees.
typedef int (*RecvCallback)(void* user, BYTE* package, DWORD length);

constexpr int SEAT_LINK_CONNECT_FAILED = 10060;
// Bytes a peer may leave unread beyond its socket buffers before the link is given up.
constexpr size_t SEAT_LINK_MAX_UNSENT = 1 << 20;
// How long a send may wait for any package back, and a package for its rest.
constexpr std::chrono::milliseconds SEAT_LINK_ANSWER_LIMIT{10000};

class SocketEx : public ThreadEx {
 public:
  // Makes a connected blocking socket for an address list and port, or INVALID_SOCKET; gives up
  // at once when the cancel descriptor becomes readable.
  using Connector = std::function<SOCKET(const wchar_t* addressList, WORD port, int cancelFd)>;

  explicit SocketEx(Connector connector = nullptr, std::chrono::milliseconds answerLimit = SEAT_LINK_ANSWER_LIMIT);
  ~SocketEx() override;

  // 0 when connected (or already connected), SEAT_LINK_CONNECT_FAILED when no address answered
  // or connections are cancelled.
  int ConnectServer(const wchar_t* addressList, WORD port) EXCLUDES(m_lock);
  // Ends a connection attempt under way and fails later ones until ResumeConnects.
  void CancelConnects() { m_connectStop.Raise(); }
  void ResumeConnects() { m_connectStop.Reset(); }
  // True when every byte went out or waits in the link behind the earlier ones (or behind the
  // connection's unacknowledged first package); never waits.
  // False without a connection, or when the connection failed or its peer left more than
  // SEAT_LINK_MAX_UNSENT bytes unread: the connection is then closed.
  bool Send(const void* data, DWORD length) EXCLUDES(m_lock);
  // Bytes accepted by Send that the socket has not taken yet (or that wait for the first's
  // acknowledgement).
  size_t UnsentBytes() EXCLUDES(m_lock);
  void Close() EXCLUDES(m_lock);
  bool IsOpen() EXCLUDES(m_lock);
  // Open, and the service has sent a whole package on this connection.
  bool IsAnswered() EXCLUDES(m_lock);
  std::wstring PeerAddress() EXCLUDES(m_lock);

  void SetRecvCallback(RecvCallback callback, void* user) EXCLUDES(m_lock);
  // True when the receive thread runs; it is started once.
  bool StartLoopRecv() EXCLUDES(m_lock);
  // Ends the receive thread and waits for it.
  void StopLoopRecv();

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  DWORD OnRunThread() override;
  // Takes in what the connection has; false when the connection ended or broke its framing.
  bool Receive(const std::shared_ptr<Connection>& connection, RecvCallback callback, void* user);
  void NoteAnswer(const std::shared_ptr<Connection>& connection) EXCLUDES(m_lock);
  // When the connection's answer or a held package's rest is due; none while nothing is awaited.
  std::optional<Clock::time_point> Due(std::optional<Clock::time_point> askedAt) const;
  // True (and logged) when the connection waited past the answer limit.
  bool Overdue(const std::shared_ptr<Connection>& connection) EXCLUDES(m_lock);
  void CloseIfCurrent(const std::shared_ptr<Connection>& connection) EXCLUDES(m_lock);
  // Writes what the socket takes now, up to the first package's end while it is unacknowledged;
  // false when the connection failed.
  bool WriteUnsent() REQUIRES(m_lock);
  // True when bytes of m_unsent wait for the first package's acknowledgement.
  bool WaitsForOpening() const REQUIRES(m_lock);
  // What the link knows of a connection's traffic, for a new or no connection.
  void ForgetTraffic() REQUIRES(m_lock);
  bool WriteUnsentOf(const std::shared_ptr<Connection>& connection) EXCLUDES(m_lock);
  void Wake();

  const Connector m_connector;
  const Clock::duration m_answerLimit;
  CriticalSectionEx m_lock;
  std::shared_ptr<Connection> m_connection GUARDED_BY(m_lock);
  std::wstring m_peer GUARDED_BY(m_lock);
  std::vector<BYTE> m_unsent GUARDED_BY(m_lock);  // of m_connection, in order
  RecvCallback m_callback GUARDED_BY(m_lock) = nullptr;
  void* m_user GUARDED_BY(m_lock) = nullptr;
  bool m_started GUARDED_BY(m_lock) = false;
  bool m_answered GUARDED_BY(m_lock) = false;                     // of m_connection
  std::optional<Clock::time_point> m_askedAt GUARDED_BY(m_lock);  // the oldest send not yet answered
  uint64_t m_written GUARDED_BY(m_lock) = 0;                      // bytes written on m_connection
  bool m_opened GUARDED_BY(m_lock) = false;                 // the service acknowledged m_connection's first package
  std::optional<uint64_t> m_openingEnd GUARDED_BY(m_lock);  // the first package's end, once sent

  // Receive thread only: bytes of a package not yet whole, kept across waits, and since when.
  SeatFramer m_framer;
  Clock::time_point m_heldSince;

  StopSignal m_connectStop;
  std::atomic<bool> m_stopping{false};
  int m_wakeFd = -1;  // eventfd: a new connection, a new callback or the stop
};

}  // namespace merix
