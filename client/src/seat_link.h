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
// does not take waits in the link for the receive thread to write it. A package that has not
// fully arrived stays buffered across receive waits; the held bytes go only when the connection
// ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <net/lock.h>
#include <net/stop_signal.h>
#include <net/thread_annotations.h>
#include <net/thread_ex.h>
#include <win/types.h>

namespace merix {

// Called once per received package on the receive thread with a new[] copy that the callee frees.
typedef int (*RecvCallback)(void* user, BYTE* package, DWORD length);

// The largest package the receive buffer can hold; a header announcing more breaks the link.
constexpr DWORD SEAT_LINK_BUFFER = 0x40000;
constexpr int SEAT_LINK_CONNECT_FAILED = 10060;
// Bytes a peer may leave unread beyond its socket buffers before the link is given up.
constexpr size_t SEAT_LINK_MAX_UNSENT = 1 << 20;

class SocketEx : public ThreadEx {
 public:
  // Makes a connected blocking socket for an address list and port, or INVALID_SOCKET; gives up
  // at once when the cancel descriptor becomes readable.
  using Connector = std::function<SOCKET(const wchar_t* addressList, WORD port, int cancelFd)>;

  explicit SocketEx(Connector connector = nullptr);
  ~SocketEx() override;

  // 0 when connected (or already connected), SEAT_LINK_CONNECT_FAILED when no address answered
  // or connections are cancelled.
  int ConnectServer(const wchar_t* addressList, WORD port) EXCLUDES(m_lock);
  // Ends a connection attempt under way and fails later ones until ResumeConnects.
  void CancelConnects() { m_connectStop.Raise(); }
  void ResumeConnects() { m_connectStop.Reset(); }
  // True when every byte went out or waits in the link behind the earlier ones; never waits.
  // False without a connection, or when the connection failed or its peer left more than
  // SEAT_LINK_MAX_UNSENT bytes unread: the connection is then closed.
  bool Send(const void* data, DWORD length) EXCLUDES(m_lock);
  // Bytes accepted by Send that the socket has not taken yet.
  size_t UnsentBytes() EXCLUDES(m_lock);
  void Close() EXCLUDES(m_lock);
  bool IsOpen() EXCLUDES(m_lock);
  std::wstring PeerAddress() EXCLUDES(m_lock);

  void SetRecvCallback(RecvCallback callback, void* user) EXCLUDES(m_lock);
  // True when the receive thread runs; it is started once.
  bool StartLoopRecv() EXCLUDES(m_lock);
  // Ends the receive thread and waits for it.
  void StopLoopRecv();

 private:
  struct Connection;

  DWORD OnRunThread() override;
  // Takes in what the connection has; false when the connection ended or broke its framing.
  bool Receive(const Connection& connection, RecvCallback callback, void* user);
  void CloseIfCurrent(const std::shared_ptr<Connection>& connection) EXCLUDES(m_lock);
  // Writes what the socket takes now; false when the connection failed.
  bool WriteUnsent() REQUIRES(m_lock);
  bool WriteUnsentOf(const std::shared_ptr<Connection>& connection) EXCLUDES(m_lock);
  void Wake();

  const Connector m_connector;
  CriticalSectionEx m_lock;
  std::shared_ptr<Connection> m_connection GUARDED_BY(m_lock);
  std::wstring m_peer GUARDED_BY(m_lock);
  std::vector<BYTE> m_unsent GUARDED_BY(m_lock);  // of m_connection, in order
  RecvCallback m_callback GUARDED_BY(m_lock) = nullptr;
  void* m_user GUARDED_BY(m_lock) = nullptr;
  bool m_started GUARDED_BY(m_lock) = false;

  // Receive thread only: bytes of packages not yet whole, kept across waits.
  std::unique_ptr<BYTE[]> m_buffer;
  DWORD m_held = 0;

  StopSignal m_connectStop;
  std::atomic<bool> m_stopping{false};
  int m_wakeFd = -1;  // eventfd: a new connection, a new callback or the stop
};

}  // namespace merix
