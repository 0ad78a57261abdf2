// A billing agent on a loopback UDP port for tests: it records every request and answers with
// what the test's handler returns (nothing for an empty answer).
#pragma once

#include <merix/package_header.h>
#include <net/package.h>
#include <net/testing/sockets.h>
#include <win/types.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace agentconfig_testing {

using Bytes = std::vector<BYTE>;

// address: any of 127.0.0.0/8, in host order.
inline int BoundLoopbackSocket(WORD port = 0, DWORD address = INADDR_LOOPBACK) {
  // Close-on-exec keeps the socket out of programs a test starts, which would otherwise go on
  // holding the port.
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(address);
  bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
  return s;
}

inline WORD PortOf(int s) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  // Asks the kernel, so this also gives the port it chose for a socket bound to port 0.
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
  return ntohs(at.sin_port);
}

inline WORD FreeUdpPort() { return loopback::FreePort(SOCK_DGRAM); }

inline void SendTo(int s, WORD port, const Bytes& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// A reply package: header with the command, then the u32 result and the text when given.
inline Bytes Reply(DWORD command, std::optional<DWORD> result = std::nullopt, const wchar_t* text = nullptr) {
  Bytes buffer(1024);
  package pkg;
  pkg.Init(buffer.data(), 1024, command, 0);
  if (result) pkg.WriteU32(*result);
  if (text) pkg.WriteWStr(text);
  // Cut to the written length, or the datagram would carry the rest of the 1024 bytes as well.
  buffer.resize(pkg.Length());
  return buffer;
}

struct Request {
  DWORD command = 0;
  Bytes bytes;
  WORD fromPort = 0;
};

class FakeAgent {
 public:
  using Handler = std::function<Bytes(const Request&)>;

  explicit FakeAgent(Handler handler) : m_socket(BoundLoopbackSocket()), m_handler(std::move(handler)) {
    pipe(m_stop);
    // Started in the body, not in the initializer list: Run uses the lock, the condition and the
    // request list, which are declared after m_thread and so are built after it.
    m_thread = std::thread([this] { Run(); });
  }
  ~FakeAgent() {
    // Nothing is ever written to the pipe: closing its write end wakes the poll in Run, which then
    // returns. The read end and the socket stay open until the join, as the thread may still be
    // using them.
    close(m_stop[1]);
    m_thread.join();
    close(m_stop[0]);
    close(m_socket);
  }

  WORD Port() const { return PortOf(m_socket); }
  int Socket() const { return m_socket; }

  // Waits (bounded) until count requests came; returns them all.
  std::vector<Request> WaitRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(m_lock);
    // After a timeout the list may hold fewer than count requests, so the caller has to check its
    // size.
    m_changed.wait_for(hold, limit, [&] { return m_requests.size() >= count; });
    return m_requests;
  }
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
  }

 private:
  void Run() {
    for (;;) {
      pollfd p[2] = {{m_socket, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
      if (poll(p, 2, -1) <= 0 || (p[1].revents)) return;
      Request r;
      r.bytes.resize(2048);
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t n =
          recvfrom(m_socket, r.bytes.data(), r.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) continue;
      r.bytes.resize(static_cast<size_t>(n));
      // The command is bytes 8 to 11, hence the 12. A shorter datagram keeps command 0 and still
      // reaches the handler.
      if (n >= 12) std::memcpy(&r.command, r.bytes.data() + 8, 4);
      r.fromPort = ntohs(from.sin_port);
      // Runs on the agent's thread without the lock, so a handler may call Requests(), which does
      // not yet hold this request.
      const Bytes answer = m_handler(r);
      {
        // Recorded before the answer goes out: a client that has its answer finds its request in
        // the list.
        std::lock_guard<std::mutex> hold(m_lock);
        m_requests.push_back(std::move(r));
      }
      m_changed.notify_all();
      if (!answer.empty()) sendto(m_socket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }

  int m_socket;
  int m_stop[2]{};
  Handler m_handler;
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Request> m_requests;
};

}  // namespace agentconfig_testing
