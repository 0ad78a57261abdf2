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
    m_unsent.clear();
  }
  Wake();
  return 0;
}

bool SocketEx::Send(const void* data, DWORD length) {
  if (length == 0) return true;
  std::shared_ptr<Connection> broken;
  bool waiting = false;
  {
    AutoLock lock(m_lock);  // one whole package at a time on the wire
    if (!m_connection) return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    m_unsent.insert(m_unsent.end(), bytes, bytes + length);
    if (!WriteUnsent()) {
      broken = m_connection;
    } else if (m_unsent.size() > SEAT_LINK_MAX_UNSENT) {
      AfxLogWrite(AfxGetProgramLog(), L"SocketEx::Send->the service reads nothing, link given up.(unsent=%u)",
                  static_cast<unsigned>(m_unsent.size()));
      broken = m_connection;
    }
    waiting = !m_unsent.empty();
  }
  if (!broken) {
    if (waiting) Wake();  // the receive thread writes the rest when the socket takes it
    return true;
  }
  CloseIfCurrent(broken);
  return false;
}

bool SocketEx::WriteUnsent() {
  size_t sent = 0;
  while (sent < m_unsent.size()) {
    const ssize_t n =
        send(m_connection->fd, m_unsent.data() + sent, m_unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  m_unsent.erase(m_unsent.begin(), m_unsent.begin() + static_cast<std::ptrdiff_t>(sent));
  return true;
}

size_t SocketEx::UnsentBytes() {
  AutoLock lock(m_lock);
  return m_unsent.size();
}

void SocketEx::Close() {
  std::shared_ptr<Connection> closing;
  {
    AutoLock lock(m_lock);
    closing.swap(m_connection);
    m_peer.clear();
    m_unsent.clear();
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
    bool unsent;
    {
      AutoLock lock(m_lock);
      connection = m_connection;
      callback = m_callback;
      user = m_user;
      unsent = !m_unsent.empty();
    }
    if (connection != current) {
      m_held = 0;  // bytes of an ended connection never join a new one
      current = connection;
    }
    const short events = static_cast<short>((callback ? POLLIN : 0) | (unsent ? POLLOUT : 0));
    pollfd waits[2] = {{m_wakeFd, POLLIN, 0}, {connection && events ? connection->fd : -1, events, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[0].revents & POLLIN) {
      uint64_t drained;
      [[maybe_unused]] const ssize_t n = read(m_wakeFd, &drained, sizeof(drained));
    }
    const short got = waits[1].revents;
    bool fine = true;
    if (got && unsent) fine = WriteUnsentOf(connection);
    if (fine && (got & ~POLLOUT) && callback) fine = Receive(*connection, callback, user);
    if (!fine) {
      m_held = 0;
      CloseIfCurrent(connection);
    }
  }
  return 0;
}

bool SocketEx::WriteUnsentOf(const std::shared_ptr<Connection>& connection) {
  AutoLock lock(m_lock);
  return m_connection != connection || WriteUnsent();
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
