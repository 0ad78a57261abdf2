/*
 * Binds a UDP socket in the constructor and waits for each datagram with poll, so a silent sender
 * costs the caller only the given time.
 */
#include <net/testing/udp_listener.h>

#include <net/testing/sockets.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

UdpListener::UdpListener(const char* ip, WORD port) : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_in address = Address(ip, port);
  bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

UdpListener::~UdpListener() { close(m_fd); }

WORD UdpListener::Port() const { return BoundPort(m_fd); }

Bytes UdpListener::Receive(int milliseconds, sockaddr_in* from) {
  pollfd wait{m_fd, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) <= 0) return {};
  // Larger than the largest UDP datagram, so nothing is cut off.
  Bytes bytes(65536);
  socklen_t size = sizeof(sockaddr_in);
  const ssize_t n =
      recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(from), from ? &size : nullptr);
  // A receive error and a datagram without content both give an empty result.
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

void UdpListener::Answer(const sockaddr_in& to, const Bytes& bytes) {
  sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace loopback
