/*
 * Runs a small TCP server for tests on one accepting thread plus one thread per client. Each
 * connection loops through reading a header, reading the rest by its length field, replying and
 * recording the request. The recorded packages are shared under a mutex, and a condition variable
 * wakes waiting tests. The loops poll in short slices so that the stop flag ends them even when
 * clients stay connected.
 */
#include "fake_peer.h"

#include <merix/package_header.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kPollMs = 20;

// Reads exactly count bytes, waiting while the peer stays open; false on close or stop.
bool ReadAll(int fd, BYTE* out, size_t count, const std::atomic<bool>& stop) {
  while (count > 0) {
    pollfd wait{fd, POLLIN, 0};
    if (stop) return false;
    // A timeout goes back to the stop check, so a silent client delays shutdown by about one 20 ms
    // slice.
    if (poll(&wait, 1, kPollMs) <= 0) continue;
    const ssize_t n = recv(fd, out, count, 0);
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FakePeer::FakePeer(const char* address, WORD port, Answer answer) : m_answer(std::move(answer)) {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, address, &at.sin_addr);
  socklen_t size = sizeof at;
  if (bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(m_listener, 4) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    throw std::runtime_error("fake peer cannot listen");
  // With port 0 the system picks the port, so the real one is read back before the thread starts.
  m_port = ntohs(at.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

FakePeer::~FakePeer() {
  m_stop = true;
  m_thread.join();
  // The serving thread polls the listener, so it is closed only after the join, which also covers
  // the connection threads joined at the end of Serve.
  close(m_listener);
}

void FakePeer::Serve() {
  while (!m_stop) {
    pollfd wait{m_listener, POLLIN, 0};
    if (poll(&wait, 1, kPollMs) <= 0) continue;
    const int fd = accept(m_listener, nullptr, nullptr);
    if (fd < 0) continue;
    m_connections.emplace_back([this, fd] {  // each client keeps its connection open
      ServeConnection(fd);
      close(fd);
    });
  }
  for (std::thread& connection : m_connections) connection.join();
}

void FakePeer::ServeConnection(int fd) {
  for (;;) {
    PackageHeader header;
    if (!ReadAll(fd, reinterpret_cast<BYTE*>(&header), sizeof header, m_stop)) return;
    // A length below the header size counts as a bare header, which keeps the subtraction below
    // from wrapping around.
    std::vector<BYTE> bytes(header.length < sizeof header ? sizeof header : header.length);
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!ReadAll(fd, bytes.data() + sizeof header, bytes.size() - sizeof header, m_stop)) return;
    std::vector<BYTE> reply(sizeof header);
    if (m_answer) {
      reply = m_answer(bytes);
    } else {
      const PackageHeader bare{
          PACKAGE_MAGIC, PACKAGE_HEADER_SIZE, header.command, header.sequence, PACKAGE_VERSION, 0, {}};
      std::memcpy(reply.data(), &bare, sizeof bare);
    }
    // The request is recorded only after its reply went out, so a client may hold the answer
    // before Received counts it. MSG_NOSIGNAL turns a closed client into an error return instead
    // of SIGPIPE.
    if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) return;
    std::lock_guard lock(m_mutex);
    m_packages.push_back(std::move(bytes));
    m_arrived.notify_all();
  }
}

// Returns a copy, which is shorter than count after a timeout, so callers check its size.
std::vector<std::vector<BYTE>> FakePeer::WaitFor(size_t count) {
  std::unique_lock lock(m_mutex);
  m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return m_packages.size() >= count; });
  return m_packages;
}

size_t FakePeer::Received() {
  std::lock_guard lock(m_mutex);
  return m_packages.size();
}
