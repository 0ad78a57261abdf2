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
    if (poll(&wait, 1, kPollMs) <= 0) continue;
    const ssize_t n = recv(fd, out, count, 0);
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FakePeer::FakePeer(const char* address, WORD port, Answer answer) : answer_(std::move(answer)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, address, &at.sin_addr);
  socklen_t size = sizeof at;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    throw std::runtime_error("fake peer cannot listen");
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

FakePeer::~FakePeer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

void FakePeer::Serve() {
  while (!stop_) {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, kPollMs) <= 0) continue;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    connections_.emplace_back([this, fd] {  // each client keeps its connection open
      ServeConnection(fd);
      close(fd);
    });
  }
  for (std::thread& connection : connections_) connection.join();
}

void FakePeer::ServeConnection(int fd) {
  for (;;) {
    PackageHeader header;
    if (!ReadAll(fd, reinterpret_cast<BYTE*>(&header), sizeof header, stop_)) return;
    std::vector<BYTE> bytes(header.length < sizeof header ? sizeof header : header.length);
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!ReadAll(fd, bytes.data() + sizeof header, bytes.size() - sizeof header, stop_)) return;
    std::vector<BYTE> reply(sizeof header);
    if (answer_) {
      reply = answer_(bytes);
    } else {
      const PackageHeader bare{
          PACKAGE_MAGIC, PACKAGE_HEADER_SIZE, header.command, header.sequence, PACKAGE_VERSION, 0, {}};
      std::memcpy(reply.data(), &bare, sizeof bare);
    }
    if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) return;
    std::lock_guard lock(mutex_);
    packages_.push_back(std::move(bytes));
    arrived_.notify_all();
  }
}

std::vector<std::vector<BYTE>> FakePeer::WaitFor(size_t count) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return packages_.size() >= count; });
  return packages_;
}

size_t FakePeer::Received() {
  std::lock_guard lock(mutex_);
  return packages_.size();
}
