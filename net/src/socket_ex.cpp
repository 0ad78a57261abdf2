/*
 * Connects to a server, sends packages and receives replies over TCP. Connect tries a list of
 * addresses in turn, and ConnectServer keeps the resulting socket in m_socket. ExeCmd2 is a full
 * exchange on that socket, Send followed by recvpackage2, and any failure closes the connection.
 * SendAll and recvpackage2 work on a socket the caller passes in and leave it open. m_lock guards
 * m_socket and must be reentrant, because ExeCmd2 calls Send and Close, and Send calls Close, with
 * it already held.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <merix/log.h>
#include <merix/package_header.h>
#include <net/socket_ex.h>
#include <win/unicode.h>

#include "staggered_connect.h"

namespace {

constexpr int kConnectWaitMs = 3000;
constexpr int kReceiveWaitMs = 10000;
constexpr int kSocketBufferBytes = 0x80000;

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// Waits for the events; true when they came within the time and before the cancel descriptor
// (ignored when negative) became readable.
bool WaitFor(int fd, short events, int milliseconds, int cancelFd) {
  // poll skips a negative descriptor, so no cancel descriptor needs no special case. When data and
  // a cancel arrive together, the cancel wins.
  pollfd p[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
  for (;;) {
    const int r = poll(p, 2, milliseconds);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && !(p[1].revents & POLLIN) && p[0].revents;
  }
}

bool Cancelled(int cancelFd) {
  pollfd p{cancelFd, POLLIN, 0};
  return cancelFd >= 0 && poll(&p, 1, 0) > 0;
}

SOCKET ConnectOne(DWORD address, WORD port, DWORD localAddress, int cancelFd) {
  const int fd = ConnectStaggered(address, port, localAddress, kConnectWaitMs, cancelFd);
  if (fd < 0) return INVALID_SOCKET;
  // ConnectStaggered hands over a non-blocking socket, whereas Send relies on send waiting for
  // room.
  if (!SetBlocking(fd, true)) {
    close(fd);
    return INVALID_SOCKET;
  }
  const timeval sendLimit{kReceiveWaitMs / 1000, 0};
  const int size = kSocketBufferBytes;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  // A peer that stops reading must not block a sender for good.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof(sendLimit));
  return fd;
}

void Log(const wchar_t* text) { AfxLogWrite(AfxGetProgramLog(), L"%s", text); }

// Receives exactly count bytes into at; every wait is bounded.
bool ReceiveExactly(SOCKET s, BYTE* at, size_t count, const SocketExReceive& receive, int cancelFd) {
  while (count > 0) {
    // Each round gets the full waitMs again: it limits the silence between two pieces, not the
    // time for the whole count.
    if (!WaitFor(s, POLLIN, receive.waitMs, cancelFd)) {
      if (receive.logFailures) Log(L"SocketEx::recvpackage2 :recv fail.8");
      return false;
    }
    const ssize_t n = recv(s, at, count, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed its side, so the missing bytes will not come.
    if (n <= 0) {
      if (receive.logFailures) Log(L"SocketEx::recvpackage2 :recv fail.");
      return false;
    }
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SocketEx::~SocketEx() { Close(); }

std::vector<DWORD> SocketEx::ParseIpList(const wchar_t* text) {
  std::vector<DWORD> addresses;
  if (!text) return addresses;
  const std::string all = WideToUtf8(text);
  size_t begin = 0;
  // begin may equal the size, where the piece is empty; the step to end + 1 then ends the loop.
  while (begin <= all.size()) {
    size_t end = all.find('|', begin);
    if (end == std::string::npos) end = all.size();
    const std::string piece = all.substr(begin, end - begin);
    if (!piece.empty()) {
      const DWORD address = inet_addr(piece.c_str());
      if (address != 0) addresses.push_back(address);
    }
    begin = end + 1;
  }
  return addresses;
}

// The first address that answers wins. An unresponsive one costs up to 3 seconds, so three of them
// can take about 9. The returned socket belongs to the caller.
SOCKET SocketEx::Connect(const wchar_t* addressList, WORD port, DWORD localAddress, int cancelFd) {
  for (DWORD address : ParseIpList(addressList)) {
    if (Cancelled(cancelFd)) break;
    const SOCKET s = ConnectOne(address, port, localAddress, cancelFd);
    if (s != INVALID_SOCKET) return s;
  }
  return INVALID_SOCKET;
}

int SocketEx::ConnectServer(const wchar_t* addressList, WORD port) {
  AutoLock lock(m_lock);
  m_socket = Connect(addressList, port, 0, m_cancelFd);
  return m_socket == INVALID_SOCKET ? SOCKETEX_CONNECT_FAILED : 0;
}

// Waits for m_lock, so a call from another thread does not interrupt a running ExeCmd2; the cancel
// descriptor can end its wait for the reply.
void SocketEx::Close() {
  AutoLock lock(m_lock);
  if (m_socket == INVALID_SOCKET) return;
  shutdown(m_socket, SHUT_RDWR);
  close(m_socket);
  m_socket = INVALID_SOCKET;
}

bool SocketEx::IsOpen() {
  AutoLock lock(m_lock);
  return m_socket != INVALID_SOCKET;
}

bool SocketEx::Send(DWORD length, const void* bytes) {
  AutoLock lock(m_lock);
  const auto* at = static_cast<const BYTE*>(bytes);
  while (length > 0) {
    const ssize_t n = m_socket == INVALID_SOCKET ? -1 : send(m_socket, at, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Part of a package may already be out, and the peer would take the next one for its
      // remainder, so the connection cannot be used further. A send that runs into the 10-second
      // limit also ends here.
      Close();
      return false;
    }
    at += n;
    length -= static_cast<DWORD>(n);
  }
  return true;
}

bool SocketEx::SendAll(SOCKET socket, const void* bytes, DWORD length, int waitMs, int cancelFd) {
  const auto* at = static_cast<const BYTE*>(bytes);
  while (length > 0) {
    if (!WaitFor(socket, POLLOUT, waitMs, cancelFd)) return false;
    // A writable socket may have room for only some of the bytes. MSG_DONTWAIT takes what fits and
    // returns to WaitFor, so that the time limit and the cancel descriptor stay in force even on a
    // blocking socket.
    const ssize_t n = send(socket, at, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    at += n;
    length -= static_cast<DWORD>(n);
  }
  return true;
}

// buffer and length change only on success; a failure leaves the caller's earlier contents in
// place.
bool SocketEx::recvpackage2(SOCKET socket, std::unique_ptr<BYTE[]>& buffer, DWORD& length, SocketExReceive receive,
                            int cancelFd) {
  BYTE header[PACKAGE_HEADER_SIZE];
  // The header first, then exactly the rest: bytes after the package stay for the next receive.
  if (!ReceiveExactly(socket, header, sizeof(header), receive, cancelFd)) return false;
  // The length is checked against SOCKETEX_MAX_REPLY before memory is allocated for it.
  const PackageHeaderCheck check = CheckPackageHeader(header, SOCKETEX_MAX_REPLY);
  if (check == PackageHeaderCheck::TooLong) {
    Log(L"SocketEx::recvpackage2 :new tmp buffer fail.");
    return false;
  }
  if (check != PackageHeaderCheck::Ok) {
    if (receive.logFailures) Log(L"SocketEx::recvpackage2 :recv fail 123.");
    return false;
  }
  const DWORD total = PackageLength(header);
  // Short replies still get PACKAGE_BUFFER_SIZE bytes, so the allocation can be larger than the
  // length reported.
  std::unique_ptr<BYTE[]> received(new (std::nothrow) BYTE[total > PACKAGE_BUFFER_SIZE ? total : PACKAGE_BUFFER_SIZE]);
  if (!received) {
    Log(L"SocketEx::recvpackage2 :new tmp buffer fail.");
    return false;
  }
  std::memcpy(received.get(), header, sizeof(header));
  if (!ReceiveExactly(socket, received.get() + sizeof(header), total - sizeof(header), receive, cancelFd)) return false;
  buffer = std::move(received);
  length = total;
  return true;
}

bool SocketEx::ExeCmd2(DWORD length, const void* bytes, std::unique_ptr<BYTE[]>& reply, DWORD& replyLength) {
  // Held from the request to the end of its reply, so that commands from two threads cannot
  // receive each other's answers.
  AutoLock lock(m_lock);
  if (!Send(length, bytes)) return false;
  if (!recvpackage2(m_socket, reply, replyLength, m_receive, m_cancelFd)) {
    // A reply arriving late would otherwise be read as the answer to the next command.
    Close();
    return false;
  }
  return true;
}
