/*
 * Carries packages over one TCP link and records, per thread, how the connect went and why a step
 * failed. The constructor connects and sets the time limits, after which Send, Receive and
 * DropReceived work on the same socket until the destructor closes it. A failed connect leaves the
 * link without a socket, and Send and Receive then give up at once, keeping the reason already
 * noted.
 */
#include "probe_link.h"

#include <net/socket_ex.h>
#include <net/testing/sockets.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

thread_local ConnectTrace lastTrace;
thread_local std::string lastFailure;

int64_t MicrosNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Called straight after the connect, before any data is sent, so the total of retransmissions is
// that of the opening segment. 0 also when the kernel gives no answer.
int Resent(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 ? static_cast<int>(info.tcpi_total_retrans) : 0;
}

}  // namespace

const ConnectTrace& LastConnectTrace() { return lastTrace; }
const std::string& LastFailure() { return lastFailure; }
void NoteFailure(std::string why) { lastFailure = std::move(why); }

ProbeLink::ProbeLink(const std::string& from, WORD port, int limitMs) : m_limitMs(limitMs) {
  const int64_t began = MicrosNow();
  // As the seat client and the console connect: a new attempt while the hub's queue stays full.
  const SOCKET fd = SocketEx::Connect(L"127.0.0.1", port, inet_addr(from.c_str()));
  // Set before the failure is handled, so that a failed connect leaves its duration too.
  lastTrace = {MicrosNow() - began, fd >= 0 ? Resent(fd) : 0};
  if (fd < 0) {
    NoteFailure("connect: no attempt connected within its 3 s");
    return;
  }
  // Splits the limit into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs. It bounds
  // single sends and receives, not the connect above.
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
  // Only the second package waits here; once the first is acknowledged, m_opened lets later ones
  // pass.
  if (m_sentFirst && !m_opened && !WaitAcknowledged()) return false;
  m_sentFirst = true;
  if (loopback::SendAll(m_fd, bytes)) return true;
  NoteFailure(std::string("send: ") + std::strerror(errno));
  return false;
}

bool ProbeLink::WaitAcknowledged() {
  const int64_t until = MicrosNow() + int64_t{m_limitMs} * 1000;
  for (;;) {
    int notAcknowledged = 0;
    // On a TCP socket this gives the bytes the peer has not acknowledged, including those not yet
    // sent.
    if (ioctl(m_fd, TIOCOUTQ, &notAcknowledged) != 0) {
      NoteFailure(std::string("outgoing queue: ") + std::strerror(errno));
      return false;
    }
    if (notAcknowledged == 0) return m_opened = true;
    if (MicrosNow() >= until) {
      NoteFailure("its first package never acknowledged");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the seat client looks as often
  }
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
    // An empty queue is the one good end: 0 from recv means the peer closed, and other errors
    // count as closed too, as does a link that never connected.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}
