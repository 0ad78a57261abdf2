/*
 * Ties a socket to a ConsoleSession: losing an open connection is marked with NoteLoss, and
 * ConnectServer asks Admit before it opens a new one. m_sessionLock guards just m_session and
 * m_lostAt, and is taken inside the socket's own lock where both are needed.
 */
#include <monitor/console_socket.h>

void ConsoleSocket::SetSession(std::shared_ptr<ConsoleSession> session) {
  AutoLock lock(m_sessionLock);
  m_session = std::move(session);
  m_lostAt = 0;
}

void ConsoleSocket::NoteLoss() {
  AutoLock lock(m_sessionLock);
  if (m_session) m_lostAt = m_session->Mark();
}

int ConsoleSocket::ConnectServer(const wchar_t* addressList, WORD port) {
  AutoLock lock(Lock());
  if (IsOpen()) {
    SocketEx::Close();
    NoteLoss();
  }
  std::shared_ptr<ConsoleSession> session;
  std::uint64_t lostAt = 0;
  {
    AutoLock sessionLock(m_sessionLock);
    session = m_session;
    lostAt = m_lostAt;
  }
  // Works on copies with m_sessionLock released, because Admit may run a whole logon exchange.
  if (session && !session->Admit(lostAt, m_cancelFd)) return SOCKETEX_CONNECT_FAILED;
  return SocketEx::ConnectServer(addressList, port);
}

void ConsoleSocket::Close() {
  AutoLock lock(Lock());
  if (!IsOpen()) return;
  SocketEx::Close();
  NoteLoss();
}

bool ConsoleSocket::ExeCmd2(DWORD length, const void* bytes, std::unique_ptr<BYTE[]>& reply, DWORD& replyLength) {
  AutoLock lock(Lock());
  const bool wasOpen = IsOpen();
  const bool done = SocketEx::ExeCmd2(length, bytes, reply, replyLength);
  // The exchange may close the socket by itself, so the state before and after is compared to
  // catch that loss.
  if (wasOpen && !IsOpen()) NoteLoss();
  return done;
}
