#include <net/testing/sockets.h>

#include <merix/package_header.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace loopback {

DWORD Loopback(const char* dotted) { return inet_addr(dotted); }

sockaddr_in Address(const char* ip, WORD port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = inet_addr(ip);
  return address;
}

WORD BoundPort(int fd) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  return ntohs(bound.sin_port);
}

WORD FreePort(int type) {
  // Below the kernel's ephemeral range (32768 and up): a port the kernel handed out and took back
  // can go to another socket's connect before the program binds it, and a connect to a port of
  // that range with no listener yet can even connect to itself. Each process starts elsewhere so
  // that tests running side by side rarely probe the same ports.
  static std::atomic<unsigned> next{static_cast<unsigned>(getpid()) * 7919u};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const WORD port = static_cast<WORD>(20000 + next.fetch_add(7) % 12000);
    const int probe = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const sockaddr_in any = Address("0.0.0.0", port);
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
    close(probe);
    if (free) return port;
  }
  return 0;
}

bool ReceiveExactly(int fd, BYTE* out, size_t count) {
  size_t have = 0;
  while (have < count) {
    const ssize_t n = recv(fd, out + have, count - have, 0);
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

Bytes ReceivePackage(int fd) {
  Bytes bytes(PACKAGE_HEADER_SIZE);
  if (!ReceiveExactly(fd, bytes.data(), PACKAGE_HEADER_SIZE)) return {};
  const DWORD length = PackageLength(bytes.data());
  if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_MAX_LENGTH) return {};
  bytes.resize(length);
  if (!ReceiveExactly(fd, bytes.data() + PACKAGE_HEADER_SIZE, length - PACKAGE_HEADER_SIZE)) return {};
  return bytes;
}

bool SendAll(int fd, const Bytes& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

}  // namespace loopback

namespace loopback {

RefusingPort::RefusingPort(const char* ip) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_in at = Address(ip, 0);
  bind(m_fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  m_port = BoundPort(m_fd);
}

RefusingPort::~RefusingPort() { close(m_fd); }

}  // namespace loopback
