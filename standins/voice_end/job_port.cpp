/*
 * One thread polls the stop signal, the listener and the kept links together, and gathers each
 * link's bytes in that link's own buffer until a package is whole. The handler then runs on that
 * same thread, so a slow answer holds up the other links. Start binds before the thread exists and
 * Stop joins it before closing the links, so m_links needs no lock.
 */
#include "job_port.h"

#include <merix/package_header.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

JobPort::JobPort(std::string address, WORD port, size_t mostLinks, Handler handler)
    : m_address(std::move(address)), m_port(port), m_mostLinks(mostLinks), m_handler(std::move(handler)) {}

JobPort::~JobPort() { Stop(); }

bool JobPort::Start() {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(m_port);
  if (::inet_pton(AF_INET, m_address.c_str(), &local.sin_addr) != 1 ||
      ::bind(m_listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(m_listener, 16) != 0) {
    ::close(m_listener);
    m_listener = -1;
    return false;
  }
  // With port 0 the system picks the port; it is read back so that Port() gives the real one.
  socklen_t size = sizeof local;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &size);
  m_port = ntohs(local.sin_port);
  m_stop.Reset();
  m_thread = std::thread([this] { Run(); });
  return true;
}

void JobPort::Stop() {
  if (!m_thread.joinable()) return;
  m_stop.Raise();
  m_thread.join();
  for (const Link& link : m_links) ::close(link.fd);
  m_links.clear();
  ::close(m_listener);
  m_listener = -1;
}

void JobPort::Run() {
  std::vector<pollfd> waits;
  for (;;) {
    // Slot 0 is the stop signal and slot 1 the listener, so link i waits in slot i + 2.
    waits.assign({{m_stop.Fd(), POLLIN, 0}, {m_listener, POLLIN, 0}});
    for (const Link& link : m_links) waits.push_back({link.fd, POLLIN, 0});
    if (::poll(waits.data(), waits.size(), -1) < 0) continue;
    if (waits[0].revents) return;
    // Links first: an accept may replace one, and the waits are in the links' order.
    std::vector<Link> kept;
    for (size_t i = 0; i < m_links.size(); ++i) {
      if (!waits[i + 2].revents || Receive(m_links[i]))
        kept.push_back(std::move(m_links[i]));
      else
        ::close(m_links[i].fd);
    }
    m_links = std::move(kept);
    if (waits[1].revents) Accept();
  }
}

void JobPort::Accept() {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  if (fd < 0) return;
  if (m_links.size() >= m_mostLinks) {
    const auto quietest = std::min_element(m_links.begin(), m_links.end(),
                                           [](const Link& a, const Link& b) { return a.lastHeard < b.lastHeard; });
    ::close(quietest->fd);
    m_links.erase(quietest);
  }
  m_links.push_back({fd, peer.sin_addr.s_addr, {}, std::chrono::steady_clock::now()});
}

bool JobPort::Receive(Link& link) {
  const size_t have = link.received.size();
  // Never asks for more than the current package: first the rest of the header, then up to its
  // full length. With the header of a 100-byte package in, want is 100 and later bytes stay in the
  // socket.
  const size_t want = have < PACKAGE_HEADER_SIZE ? PACKAGE_HEADER_SIZE : PackageLength(link.received.data());
  link.received.resize(want);
  const ssize_t n = ::recv(link.fd, link.received.data() + have, want - have, MSG_DONTWAIT);
  if (n <= 0) return false;
  link.received.resize(have + static_cast<size_t>(n));
  link.lastHeard = std::chrono::steady_clock::now();
  if (link.received.size() < PACKAGE_HEADER_SIZE) return true;
  // Checked as soon as the header is whole, before the next call sizes the buffer by its length.
  if (CheckPackageHeader(link.received.data(), PACKAGE_BUFFER_SIZE) != PackageHeaderCheck::Ok) return false;
  const DWORD length = PackageLength(link.received.data());
  if (link.received.size() < length) return true;
  const std::vector<BYTE> reply = m_handler(link.received, link.peer);
  link.received.clear();
  // A reply sent only in part ends the link; MSG_NOSIGNAL turns a vanished peer into an error
  // instead of a SIGPIPE.
  return ::send(link.fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
}
