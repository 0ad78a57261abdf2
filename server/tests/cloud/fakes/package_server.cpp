/*
 * Serves packages over TCP with one accepting thread and one thread for each connection. Start
 * binds and begins accepting; Serve reads a whole package, calls the handler and sends back its
 * bytes until either side ends. Waits are cut into 100 ms polls so that the threads notice
 * m_stopping.
 */
#include "package_server.h"

#include <merix/package_header.h>
#include <net/package.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// Reads exactly count bytes; false when the peer or the server ends first.
bool ReadAll(int fd, BYTE* out, size_t count, const std::atomic<bool>& stopping) {
  // TCP may deliver a package in pieces, so reading goes on until count bytes are in.
  size_t done = 0;
  while (done < count) {
    pollfd p{fd, POLLIN, 0};
    if (stopping) return false;
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(fd, out + done, count - done, 0);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The request must hold at least a full header, as its command and sequence are read from it. The
// status goes to byte 20.
std::vector<BYTE> ReplyHeader(const std::vector<BYTE>& request, DWORD status) {
  std::vector<BYTE> reply(PACKAGE_HEADER_SIZE);
  package pkg;
  pkg.Init(reply.data(), PACKAGE_HEADER_SIZE, package(const_cast<BYTE*>(request.data()), PACKAGE_HEADER_SIZE).Command(),
           package(const_cast<BYTE*>(request.data()), PACKAGE_HEADER_SIZE).Sequence());
  std::memcpy(reply.data() + 20, &status, 4);
  return reply;
}

PackageServer::PackageServer(std::string address, WORD port, Handler handler)
    : m_address(std::move(address)), m_port(port), m_handler(std::move(handler)) {}

PackageServer::~PackageServer() { Stop(); }

bool PackageServer::Start() {
  m_stopping = false;
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(m_port);
  ::inet_pton(AF_INET, m_address.c_str(), &local.sin_addr);
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || ::listen(m_listener, 64) != 0) {
    ::close(m_listener);
    m_listener = -1;
    return false;
  }
  // With port 0 the system chose the port; it is read back so that Port() can tell it. A later
  // Start then asks for that same port.
  socklen_t size = sizeof(local);
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &size);
  m_port = ntohs(local.sin_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

// The order matters. Once the acceptor has ended, no client or worker can be added; shutdown then
// wakes workers blocked on their sockets. Descriptors are closed only after the workers are
// joined, so a number cannot be reused while a worker still holds it.
void PackageServer::Stop() {
  m_stopping = true;
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listener >= 0) ::close(m_listener);
  m_listener = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int fd : m_clients) ::shutdown(fd, SHUT_RDWR);
    workers.swap(m_workers);
  }
  for (std::thread& worker : workers) worker.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  for (int fd : m_clients) ::close(fd);
  m_clients.clear();
}

void PackageServer::AcceptLoop() {
  while (!m_stopping) {
    pollfd p{m_listener, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_connections;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clients.push_back(fd);
    m_workers.emplace_back([this, fd] { Serve(fd); });
  }
}

// Only shuts its socket down at the end; the descriptor stays in m_clients and Stop closes it.
void PackageServer::Serve(int fd) {
  for (;;) {
    std::vector<BYTE> request(PACKAGE_HEADER_SIZE);
    if (!ReadAll(fd, request.data(), PACKAGE_HEADER_SIZE, m_stopping)) break;
    DWORD length = PackageLength(request.data());
    // Checked before use: a length below the header's would wrap around in the subtraction, and a
    // huge one would set the size of the buffer.
    if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_MAX_LENGTH) break;
    request.resize(length);
    if (!ReadAll(fd, request.data() + PACKAGE_HEADER_SIZE, length - PACKAGE_HEADER_SIZE, m_stopping)) break;
    std::vector<BYTE> reply = m_handler(request);
    if (reply.empty()) break;  // no answer: the link ends
    // MSG_NOSIGNAL turns a peer that has gone into a failed send instead of a SIGPIPE that would
    // end the process.
    if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) break;
  }
  ::shutdown(fd, SHUT_RDWR);
}
