/*
 * Runs one acceptor thread and one thread per link, all of which wait on their own socket and on
 * the shared m_wake. Stop writes to m_wake once, which ends every wait, then joins the acceptor
 * before the links so that no new link can appear meanwhile. Links that end earlier are only
 * marked by their thread; the next accept or OpenLinks call joins and closes them. Start and Stop
 * touch the listener fields without a lock, so they belong to one controlling thread.
 */
#include <net/testing/package_server.h>

#include <net/testing/sockets.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <merix/package_header.h>

namespace loopback {

namespace {

// A TCP socket that shares its port with the server's other sockets only (same user, SO_REUSEPORT).
int PortSharingSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  return fd;
}

// Waits until fd is readable; false when the wake descriptor fires first.
bool WaitReadable(int fd, int wake) {
  pollfd waits[] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  // A signal can interrupt poll; the wait then starts over.
  while (::poll(waits, 2, -1) < 0) {
  }
  // A stop wins over data that is ready at the same time.
  return !(waits[1].revents & POLLIN) && waits[0].revents;
}

bool ReadAll(int fd, int wake, BYTE* out, size_t count) {
  while (count > 0) {
    if (!WaitReadable(fd, wake)) return false;
    const ssize_t n = ::recv(fd, out, count, 0);
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PackageServer::PackageServer(std::string address, WORD port, Handler handler)
    : m_address(std::move(address)), m_port(port), m_handler(std::move(handler)) {}

PackageServer::~PackageServer() {
  Stop();
  if (m_holder >= 0) ::close(m_holder);
}

bool PackageServer::Reserve() {
  if (m_holder >= 0) return true;
  m_holder = PortSharingSocket();
  const sockaddr_in local = Address(m_address.c_str(), m_port);
  if (::bind(m_holder, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(m_holder);
    m_holder = -1;
    return false;
  }
  // With port 0 the kernel has chosen by now; later Starts bind this same number.
  m_port = BoundPort(m_holder);
  return true;
}

bool PackageServer::Start() {
  if (m_listener >= 0) return true;
  if (!Reserve()) return false;
  m_listener = PortSharingSocket();
  const sockaddr_in local = Address(m_address.c_str(), m_port);
  if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(m_listener, 64) != 0) {
    ::close(m_listener);
    m_listener = -1;
    return false;
  }
  // Created before the acceptor starts, since that thread and the link threads poll it.
  m_wake = ::eventfd(0, EFD_CLOEXEC);
  m_acceptor = std::thread([this, listener = m_listener] { AcceptLoop(listener); });
  return true;
}

void PackageServer::Stop() {
  if (m_listener < 0) return;
  // Nobody reads the eventfd, so this one write keeps it readable for every thread.
  const uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);
  m_acceptor.join();
  ::close(m_listener);
  m_listener = -1;
  // Taken out under the lock but joined outside it, so a handler still running can call OpenLinks
  // without a deadlock.
  std::list<std::unique_ptr<Link>> links;
  {
    std::lock_guard lock(m_mutex);
    links.swap(m_links);
  }
  for (auto& link : links) {
    link->thread.join();
    ::close(link->fd);
  }
  ::close(m_wake);
  m_wake = -1;
}

size_t PackageServer::OpenLinks() {
  std::lock_guard lock(m_mutex);
  ReapEnded();
  return m_links.size();
}

void PackageServer::ReapEnded() {
  for (auto it = m_links.begin(); it != m_links.end();) {
    if (!(*it)->ended) {
      ++it;
      continue;
    }
    (*it)->thread.join();
    ::close((*it)->fd);
    it = m_links.erase(it);
  }
}

void PackageServer::AcceptLoop(int listener) {
  while (WaitReadable(listener, m_wake)) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_connections;
    std::lock_guard lock(m_mutex);
    ReapEnded();
    auto link = std::make_unique<Link>();
    link->fd = fd;
    // The thread keeps a plain pointer: the Link lives on the heap and stays put when its owner
    // moves into the list.
    link->thread = std::thread([this, raw = link.get()] { Serve(*raw); });
    m_links.push_back(std::move(link));
  }
}

void PackageServer::Serve(Link& link) {
  for (;;) {
    Bytes request(PACKAGE_HEADER_SIZE);
    if (!ReadAll(link.fd, m_wake, request.data(), PACKAGE_HEADER_SIZE)) break;
    // The length counts the header too, so a smaller value would make the subtraction below wrap
    // around.
    const DWORD length = PackageLength(request.data());
    if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_MAX_LENGTH) break;
    request.resize(length);
    if (!ReadAll(link.fd, m_wake, request.data() + PACKAGE_HEADER_SIZE, length - PACKAGE_HEADER_SIZE)) break;
    const Bytes reply = m_handler(request);
    if (reply.empty() || !SendAll(link.fd, reply)) break;
  }
  ::shutdown(link.fd, SHUT_RDWR);
  // Set last, as the link may be destroyed once its thread is joined. The shutdown before it lets
  // the peer see the end although the descriptor closes later.
  link.ended = true;
}

}  // namespace loopback
