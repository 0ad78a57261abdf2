#include <net/testing/sockets.h>

#include <merix/package_header.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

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

namespace {

// The folder where test processes reserve the ports they hand out: in /tmp, not $TMPDIR, since
// ports belong to the whole machine and so must their reservations.
constexpr const char* kReservations = "/tmp/tolvane-test-ports";

// A probe alone cannot keep a port: another test process may probe it after this one closed its
// probe and before its program binds it. So a port handed out is held by an exclusive lock on a
// file named after it, for the rest of the process's life; the kernel lets go of it however the
// process ends. The files stay: one removed while another process opens it would let two
// processes lock the same name. The locked descriptor, or -1 when another process holds the port.
int Reserve(WORD port) {
  const std::string file = std::string(kReservations) + "/" + std::to_string(port);
  const int fd = open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool Bindable(WORD port, int type) {
  const int probe = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  const sockaddr_in any = Address("0.0.0.0", port);
  const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
  close(probe);
  return free;
}

}  // namespace

WORD FreePort(int type) {
  // Below the kernel's ephemeral range (32768 and up): a port the kernel handed out and took back
  // can go to another socket's connect before the program binds it, and a connect to a port of
  // that range with no listener yet can even connect to itself. Each process starts elsewhere so
  // that tests running side by side rarely try the same ports.
  static std::atomic<unsigned> next{static_cast<unsigned>(getpid()) * 7919u};
  if (mkdir(kReservations, 0777) == 0) chmod(kReservations, 01777);  // open to every user, as /tmp
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const WORD port = static_cast<WORD>(20000 + next.fetch_add(7) % 12000);
    const int reservation = Reserve(port);
    if (reservation < 0) continue;
    if (Bindable(port, type)) return port;  // the reservation stays open until the process ends
    close(reservation);
  }
  std::fprintf(stderr, "no free port of 20000-31999 could be reserved in %s\n", kReservations);
  std::abort();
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
