/*
 * Connects in the constructor and then sends and receives on the calling thread. A failed bind or
 * connect does not throw; it shows in connected().
 */
#include <net/testing/tcp_peer.h>

#include <net/testing/sockets.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace loopback {

TcpPeer::TcpPeer(const char* sourceIp, WORD port, const char* serverIp)
    : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Port 0 leaves the source port to the kernel; only the address is fixed.
  const sockaddr_in source = Address(sourceIp, 0);
  const sockaddr_in server = Address(serverIp, port);
  const timeval limit{5, 0};
  // The limit applies to each recv, so a peer that sends in small pieces can take longer in total.
  setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  m_connected = bind(m_fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
}

TcpPeer::~TcpPeer() { close(m_fd); }

bool TcpPeer::Send(const Bytes& bytes) { return SendAll(m_fd, bytes); }

Bytes TcpPeer::Receive() { return ReceivePackage(m_fd); }

Bytes TcpPeer::ReceiveBytes(size_t count) {
  Bytes got(count);
  size_t have = 0;
  while (have < count) {
    const ssize_t n = recv(m_fd, got.data() + have, count - have, 0);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  got.resize(have);
  return got;
}

bool TcpPeer::PeerClosed() {
  char byte;
  const ssize_t n = recv(m_fd, &byte, 1, 0);
  // A timeout means the link is still open. So does a byte that arrives, and that byte is
  // consumed.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace loopback
