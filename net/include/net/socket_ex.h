// The TCP client that asks a server one question at a time: connect to the first reachable
// address of a list, send one package, receive exactly one whole reply package, and close the
// link on any failure so that the next use connects again.
//
// A cancel descriptor (see StopSignal) ends connection attempts and receive waits at once while
// it is readable, so an owner that stops never waits for a peer that does not answer.
#pragma once

#include <memory>
#include <vector>

#include <net/lock.h>
#include <win/types.h>

// The longest reply accepted; a peer announcing more is treated as broken.
constexpr DWORD SOCKETEX_MAX_REPLY = 16 * 1024 * 1024;
constexpr int SOCKETEX_CONNECT_FAILED = 10060;

// How a receive waits for data and whether its failures are logged.
struct SocketExReceive {
  int waitMs;
  bool logFailures;  // time-outs, closed links and foreign packages
};
constexpr SocketExReceive SOCKETEX_DEFAULT_RECEIVE{10000, true};

class SocketEx {
 public:
  explicit SocketEx(SocketExReceive receive = SOCKETEX_DEFAULT_RECEIVE, int cancelFd = -1)
      : m_receive(receive), m_cancelFd(cancelFd) {}
  ~SocketEx();
  SocketEx(const SocketEx&) = delete;
  SocketEx& operator=(const SocketEx&) = delete;

  // Addresses separated by "|", in order, in network byte order; pieces that convert to 0 and
  // empty pieces are left out, a piece that is no address stays as 255.255.255.255.
  static std::vector<DWORD> ParseIpList(const wchar_t* text);
  // The first address of the list that connects within 3 seconds, as a blocking socket; -1 when none.
  // While an address has not answered, a new attempt starts every tenth of a second (at most four
  // under way): a server's full queue drops an opening segment, which the system sends again only
  // after a second.
  // The local address (network byte order) is the link's own end; any by default. A readable
  // cancel descriptor ends the attempt, and the list, at once.
  static SOCKET Connect(const wchar_t* addressList, WORD port, DWORD localAddress = 0, int cancelFd = -1);

  // 0, or SOCKETEX_CONNECT_FAILED (the socket stays closed).
  int ConnectServer(const wchar_t* addressList, WORD port);
  void Close();
  bool IsOpen();
  // Sends every byte; a failure closes the socket.
  bool Send(DWORD length, const void* bytes);
  // Sends every byte on a connected socket, each wait for room at most waitMs; false on a failure,
  // a time-out or a readable cancel descriptor (the socket is left to the caller).
  static bool SendAll(SOCKET socket, const void* bytes, DWORD length, int waitMs, int cancelFd = -1);
  // One whole package from the socket, each wait at most 10 seconds unless told otherwise.
  static bool recvpackage2(SOCKET socket, std::unique_ptr<BYTE[]>& buffer, DWORD& length,
                           SocketExReceive receive = SOCKETEX_DEFAULT_RECEIVE, int cancelFd = -1);
  // Send, then receive the reply, under the lock; any failure closes the socket.
  bool ExeCmd2(DWORD length, const void* bytes, std::unique_ptr<BYTE[]>& reply, DWORD& replyLength);

  // The lock guarding the socket: users hold it to test and reconnect as one step (it may be
  // entered again by the same thread).
  CriticalSectionEx& Lock() RETURN_CAPABILITY(m_lock) { return m_lock; }

 private:
  CriticalSectionEx m_lock;
  SOCKET m_socket GUARDED_BY(m_lock) = INVALID_SOCKET;
  const SocketExReceive m_receive;
  const int m_cancelFd;
};
