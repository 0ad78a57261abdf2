#include "seat_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <merix/log.h>
#include <merix/package_header.h>
#include <merix/text.h>
#include <net/socket_ex.h>

namespace merix {

struct SocketEx::Connection {
  explicit Connection(SOCKET s) : fd(s) {}
  ~Connection() { close(fd); }
  const SOCKET fd;
};

namespace {

constexpr int kSendRoomWaitMs = 2000;

std::wstring PeerText(SOCKET s) {
  sockaddr_in peer{};
  socklen_t size = sizeof(peer);
  if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::wstring();
  wchar_t text[32] = {};
  AfxIpToText(peer.sin_addr.s_addr, text, 32);
  return text;
}

}  // namespace

SocketEx::SocketEx(Connector connector)
    : m_connector(connector ? std::move(connector) : Connector([](const wchar_t* list, WORD port, int cancelFd) {
        return ::SocketEx::Connect(list, port, 0, cancelFd);
      })),
      m_buffer(new BYTE[SEAT_LINK_BUFFER]),
      m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketEx::~SocketEx() {
  StopLoopRecv();
  Close();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

int SocketEx::ConnectServer(const wchar_t* addressList, WORD port) {
  if (IsOpen()) return 0;
  if (m_connectStop.Raised()) return SEAT_LINK_CONNECT_FAILED;
  // The attempt may take seconds per address: no lock is held meanwhile.
  const SOCKET s = m_connector(addressList, port, m_connectStop.Fd());
  if (s == INVALID_SOCKET) return SEAT_LINK_CONNECT_FAILED;
  auto connection = std::make_shared<Connection>(s);
  {
    AutoLock lock(m_lock);
    if (m_connection) return 0;  // another thread connected meanwhile; ours closes here
    m_connection = connection;
    m_peer = PeerText(s);
  }
  Wake();
  return 0;
}

bool SocketEx::Send(const void* data, DWORD length) {
  if (length == 0) return true;
  std::shared_ptr<Connection> broken;
  {
    AutoLock lock(m_lock);  // one whole package at a time on the wire
    if (!m_connection) return false;
    const auto* at = static_cast<const BYTE*>(data);
    while (length > 0) {
      const ssize_t n = send(m_connection->fd, at, length, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      // A full socket buffer gets a short bounded wait; longer means a peer that stopped reading.
      if (n < 0 && errno == EAGAIN) {
        pollfd room{m_connection->fd, POLLOUT, 0};
        if (poll(&room, 1, kSendRoomWaitMs) > 0) continue;
      }
      if (n <= 0) {
        broken = m_connection;
        break;
      }
      at += n;
      length -= static_cast<DWORD>(n);
    }
  }
  if (!broken) return true;
  CloseIfCurrent(broken);
  return false;
}

void SocketEx::Close() {
  std::shared_ptr<Connection> closing;
  {
    AutoLock lock(m_lock);
    closing.swap(m_connection);
    m_peer.clear();
  }
  // The receive thread may still hold it: the shutdown wakes it, the last holder closes it.
  if (closing) shutdown(closing->fd, SHUT_RDWR);
  Wake();
}

void SocketEx::CloseIfCurrent(const std::shared_ptr<Connection>& connection) {
  {
    AutoLock lock(m_lock);
    if (m_connection != connection) return;
  }
  Close();
}

bool SocketEx::IsOpen() {
  AutoLock lock(m_lock);
  return m_connection != nullptr;
}

std::wstring SocketEx::PeerAddress() {
  AutoLock lock(m_lock);
  return m_peer;
}

void SocketEx::SetRecvCallback(RecvCallback callback, void* user) {
  {
    AutoLock lock(m_lock);
    m_callback = callback;
    m_user = user;
  }
  Wake();
}

bool SocketEx::StartLoopRecv() {
  AutoLock lock(m_lock);
  if (m_started) return true;
  if (m_wakeFd < 0) {
    AfxLogWrite(AfxGetProgramLog(), L"SocketEx::StartLoopRecv faild.file:%S:%d", __FILE__, errno);
    return false;
  }
  m_started = true;
  m_stopping = false;
  return Start();
}

void SocketEx::StopLoopRecv() {
  m_stopping = true;
  Wake();
  Stop();  // waits without the lock: the receive thread takes it on every pass
}

void SocketEx::Wake() {
  if (m_wakeFd < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof(one));
}

DWORD SocketEx::OnRunThread() {
  std::shared_ptr<Connection> current;
  while (!m_stopping) {
    std::shared_ptr<Connection> connection;
    RecvCallback callback;
    void* user;
    {
      AutoLock lock(m_lock);
      connection = m_connection;
      callback = m_callback;
      user = m_user;
    }
    if (connection != current) {
      m_held = 0;  // bytes of an ended connection never join a new one
      current = connection;
    }
    pollfd waits[2] = {{m_wakeFd, POLLIN, 0}, {connection && callback ? connection->fd : -1, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[0].revents & POLLIN) {
      uint64_t drained;
      [[maybe_unused]] const ssize_t n = read(m_wakeFd, &drained, sizeof(drained));
    }
    if (waits[1].revents && !Receive(*connection, callback, user)) {
      m_held = 0;
      CloseIfCurrent(connection);
    }
  }
  return 0;
}

bool SocketEx::Receive(const Connection& connection, RecvCallback callback, void* user) {
  const ssize_t n = recv(connection.fd, m_buffer.get() + m_held, SEAT_LINK_BUFFER - m_held, MSG_DONTWAIT);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;  // the service ended the link: reconnect instead of waiting for a send to fail
  m_held += static_cast<DWORD>(n);
  while (m_held >= PACKAGE_HEADER_SIZE && !m_stopping) {
    const PackageHeaderCheck check = CheckPackageHeader(m_buffer.get(), SEAT_LINK_BUFFER);
    // Framing once lost never comes back on a byte stream: start a fresh link instead.
    if (check != PackageHeaderCheck::Ok) return false;
    const DWORD length = PackageLength(m_buffer.get());
    if (m_held < length) break;  // the rest comes later, however long that takes
    BYTE* copy = new BYTE[length];
    std::memcpy(copy, m_buffer.get(), length);
    m_held -= length;
    std::memmove(m_buffer.get(), m_buffer.get() + length, m_held);
    callback(user, copy, length);
  }
  return true;
}

}  // namespace merix
