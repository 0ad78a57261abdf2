// The console's TCP client socket: connects like SocketEx but waits up to 20 s for each part of
// a reply, and a time-out, a closed link or a foreign reply ends the receive without a log line.
// Every TCP exchange of the console goes through it.
//
// A socket given the console's session is a link to a service of the main server: before it
// connects again after losing its connection, the session passes the console logon again (see
// ConsoleSession), on the thread that connects.
#pragma once

#include <monitor/console_session.h>
#include <net/socket_ex.h>

#include <cstdint>
#include <memory>

constexpr SocketExReceive kConsoleReceive{20000, false};

class ConsoleSocket : private SocketEx {
 public:
  // A readable cancel descriptor ends its connection attempts, logons and waits at once (see StopSignal).
  explicit ConsoleSocket(int cancelFd = -1) : SocketEx(kConsoleReceive, cancelFd), m_cancelFd(cancelFd) {}

  using SocketEx::IsOpen;
  using SocketEx::Lock;

  void SetSession(std::shared_ptr<ConsoleSession> session);
  // 0, or SOCKETEX_CONNECT_FAILED: no address answered, or the logon the session asked for did
  // not pass (the socket stays closed).
  int ConnectServer(const wchar_t* addressList, WORD port);
  void Close();
  // Send, then receive the reply; any failure closes the socket, and the session learns of the loss.
  bool ExeCmd2(DWORD length, const void* bytes, std::unique_ptr<BYTE[]>& reply, DWORD& replyLength);

 private:
  // The connection that was open is gone: the next one waits for a logon begun after now.
  void NoteLoss();

  const int m_cancelFd;
  CriticalSectionEx m_sessionLock;  // never held across the network
  std::shared_ptr<ConsoleSession> m_session GUARDED_BY(m_sessionLock);
  std::uint64_t m_lostAt GUARDED_BY(m_sessionLock) = 0;  // the session's mark of the last loss; 0 before any
};
