#include "probe_link.h"

#include <net/testing/sockets.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

thread_local ConnectTrace lastTrace;
thread_local std::string lastFailure;

int64_t MicrosNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Resent(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 ? static_cast<int>(info.tcpi_total_retrans) : 0;
}

}  // namespace

const ConnectTrace& LastConnectTrace() { return lastTrace; }
const std::string& LastFailure() { return lastFailure; }
void NoteFailure(std::string why) { lastFailure = std::move(why); }

ProbeLink::ProbeLink(const std::string& from, WORD port, int limitMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const sockaddr_in source = loopback::Address(from.c_str(), 0), server = loopback::Address("127.0.0.1", port);
  const int64_t began = MicrosNow();
  bool up = bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0;
  if (!up) NoteFailure(std::string("bind: ") + std::strerror(errno));
  if (up && connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
    pollfd wait{fd, POLLOUT, 0};
    int error = errno;
    socklen_t size = sizeof error;
    if (error != EINPROGRESS) {
      up = false;
    } else if (poll(&wait, 1, limitMs) != 1) {
      up = false;
      error = ETIMEDOUT;
    } else {
      up = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (!up) NoteFailure(std::string("connect: ") + std::strerror(error));
  }
  lastTrace = {MicrosNow() - began, Resent(fd)};
  if (!up) {
    close(fd);
    return;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const timeval limit{limitMs / 1000, limitMs % 1000 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  m_fd = fd;
}

ProbeLink::~ProbeLink() {
  if (m_fd >= 0) close(m_fd);
}

bool ProbeLink::Send(const loopback::Bytes& bytes) {
  if (m_fd < 0) return false;
  if (loopback::SendAll(m_fd, bytes)) return true;
  NoteFailure(std::string("send: ") + std::strerror(errno));
  return false;
}

loopback::Bytes ProbeLink::Receive() {
  if (m_fd < 0) return {};
  errno = 0;  // a receive that ends at the peer's close leaves it as it was
  loopback::Bytes package = loopback::ReceivePackage(m_fd);
  if (package.empty())
    NoteFailure(errno == 0                                ? "closed before its reply"
                : errno == EAGAIN || errno == EWOULDBLOCK ? "no reply within the limit"
                                                          : std::string("receive: ") + std::strerror(errno));
  return package;
}

bool ProbeLink::DropReceived() {
  BYTE bytes[4096];
  for (;;) {
    const ssize_t n = recv(m_fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}
