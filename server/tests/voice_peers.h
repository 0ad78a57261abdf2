// Loopback stand-ins for the voice service's peers: seats, consoles and the voice end.
#pragma once

#include <merix/package_header.h>
#include <net/package.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

using Bytes = std::vector<BYTE>;

// A package with an optional narrow string body.
inline Bytes Request(DWORD command, DWORD sequence = 7, const std::string* text = nullptr) {
  // The 5 spare bytes are for a narrow string's 4-byte count and its closing zero; the cut to
  // p.Length() below drops them when there is no text.
  Bytes buffer(PACKAGE_HEADER_SIZE + 5 + (text ? text->size() : 0));
  package p;
  p.Init(buffer.data(), static_cast<DWORD>(buffer.size()), command, sequence);
  if (text) p.WriteStrN(text->data(), static_cast<DWORD>(text->size()));
  buffer.resize(p.Length());
  return buffer;
}

inline Bytes JsonRequest(DWORD command, const std::string& json, DWORD sequence = 7) {
  return Request(command, sequence, &json);
}

// The narrow string at offset of a package, or "" when there is none.
inline std::string NarrowAt(const Bytes& bytes, DWORD offset) {
  if (bytes.size() < offset + 4) return {};
  DWORD n;
  std::memcpy(&n, bytes.data() + offset, 4);
  if (bytes.size() < offset + 4 + n) return {};
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset + 4, n);
}

inline DWORD U32At(const Bytes& bytes, DWORD offset) {
  // A field that does not lie wholly inside the package reads as 0, so a test that expects 0 has
  // to check the size as well. The value is copied because an offset such as 41 is not aligned for
  // a DWORD.
  DWORD value = 0;
  if (bytes.size() >= offset + 4) std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

inline sockaddr_in Address(const char* ip, WORD port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_addr already gives network byte order, so only the port needs converting.
  address.sin_addr.s_addr = inet_addr(ip);
  return address;
}

inline WORD BoundPort(int fd) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  return ntohs(bound.sin_port);
}

// A TCP port of 127.0.0.1 that was free a moment ago.
inline WORD FreeTcpPort() {
  // Port 0 lets the kernel pick. The socket never connects, so its port can be bound again once it
  // is closed, but nothing reserves it for the caller.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in any = Address("127.0.0.1", 0);
  bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
  const WORD port = BoundPort(fd);
  close(fd);
  return port;
}

inline bool ReceiveExactly(int fd, BYTE* out, size_t count) {
  size_t have = 0;
  while (have < count) {
    // A stream may hand over a package in pieces: of 40 bytes wanted, a first recv of 25 leaves
    // the next one to ask for 15 at out + 25. 0 means the peer closed, a negative result an error
    // or a receive timeout.
    const ssize_t n = recv(fd, out + have, count - have, 0);
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

// One whole package, or an empty result when the peer closed or stayed silent.
inline Bytes ReceivePackage(int fd) {
  Bytes bytes(PACKAGE_HEADER_SIZE);
  if (!ReceiveExactly(fd, bytes.data(), PACKAGE_HEADER_SIZE)) return {};
  const DWORD length = PackageLength(bytes.data());
  // The length comes from the peer, so it is checked before use: below the header size the
  // subtraction further down would wrap round to a huge count. A bare header passes, and the
  // second read then asks for 0 bytes and succeeds at once.
  if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_MAX_LENGTH) return {};
  bytes.resize(length);
  if (!ReceiveExactly(fd, bytes.data() + PACKAGE_HEADER_SIZE, length - PACKAGE_HEADER_SIZE)) return {};
  return bytes;
}

// A TCP client whose source address is chosen (seats and consoles have their own addresses).
class TcpPeer {
 public:
  TcpPeer(const char* sourceIp, WORD port, const char* serverIp = "127.0.0.1") : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in source = Address(sourceIp, 0);
    const sockaddr_in server = Address(serverIp, port);
    const timeval limit{5, 0};
    // The limit holds for each recv, not for the whole package.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The bind has to come before connect, which would otherwise choose the source address itself.
    // Source port 0 leaves the port to the kernel.
    m_connected = bind(m_fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                  connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
  }
  ~TcpPeer() { close(m_fd); }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  bool connected() const { return m_connected; }
  bool Send(const Bytes& bytes) {
    // Without MSG_NOSIGNAL, writing to a link the peer has closed would raise SIGPIPE and end the
    // test program. A partial send counts as a failure.
    return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  Bytes Receive() { return ReceivePackage(m_fd); }
  Bytes Exchange(const Bytes& request) { return Send(request) ? Receive() : Bytes(); }

 private:
  int m_fd;
  bool m_connected = false;
};

// A console's push listener: UDP on its own address.
class UdpListener {
 public:
  explicit UdpListener(const char* ip, WORD port = 0) : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
    const sockaddr_in address = Address(ip, port);
    bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ~UdpListener() { close(m_fd); }
  UdpListener(const UdpListener&) = delete;
  UdpListener& operator=(const UdpListener&) = delete;

  WORD Port() const { return BoundPort(m_fd); }
  // One datagram within the time, else an empty result.
  Bytes Receive(int milliseconds = 3000) {
    pollfd wait{m_fd, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) <= 0) return {};
    // Larger than any UDP payload over IPv4, so no datagram is cut short.
    Bytes bytes(65536);
    const ssize_t n = recv(m_fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }

 private:
  int m_fd;
};

// The voice end's job port: accepts links, answers every package with status 0
// and keeps what it got.
class FakeVoiceEnd {
 public:
  explicit FakeVoiceEnd(const char* ip, WORD port = 0) : m_listener(socket(AF_INET, SOCK_STREAM, 0)) {
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Address(ip, port);
    bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(m_listener, 16);
    // Started last, when the port already listens: a link made right after construction waits in
    // the backlog until serve() accepts it.
    m_thread = std::thread([this] { serve(); });
  }
  ~FakeVoiceEnd() {
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // listener closed, so serve() never polls a closed descriptor.
    m_done = true;
    m_thread.join();
    close(m_listener);
  }
  FakeVoiceEnd(const FakeVoiceEnd&) = delete;
  FakeVoiceEnd& operator=(const FakeVoiceEnd&) = delete;

  WORD Port() const { return BoundPort(m_listener); }
  std::vector<Bytes> Jobs() {
    std::lock_guard lock(m_mutex);
    return m_jobs;
  }
  // Waits until at least count jobs arrived.
  bool WaitForJobs(size_t count, int milliseconds = 5000) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
      if (Jobs().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more look, for a job that arrived during the last sleep.
    return Jobs().size() >= count;
  }

 private:
  void serve() {
    std::vector<int> links;
    while (!m_done) {
      // The list is built anew each round, with the listener at index 0 and the links after it. A
      // link accepted in this round is first read in the next, and erasing from links does not
      // disturb the loop over waits.
      std::vector<pollfd> waits{{m_listener, POLLIN, 0}};
      for (const int link : links) waits.push_back({link, POLLIN, 0});
      // The 50 ms limit brings an idle loop back to look at m_done.
      if (poll(waits.data(), waits.size(), 50) <= 0) continue;
      if (waits[0].revents & POLLIN) links.push_back(accept(m_listener, nullptr, nullptr));
      for (size_t i = 1; i < waits.size(); ++i) {
        if (!(waits[i].revents & (POLLIN | POLLHUP))) continue;
        const Bytes job = ReceivePackage(waits[i].fd);
        // A closed link, a silent one and an impossible length all end up here, and the link is
        // dropped.
        if (job.empty()) {
          close(waits[i].fd);
          std::erase(links, waits[i].fd);
          continue;
        }
        {
          // The job is stored before it is answered, so a sender that has its answer will find the
          // job in Jobs().
          std::lock_guard lock(m_mutex);
          m_jobs.push_back(job);
        }
        package header(const_cast<BYTE*>(job.data()), PACKAGE_HEADER_SIZE);
        Bytes answer(PACKAGE_BUFFER_SIZE);
        package reply;
        // The answer repeats the job's command and sequence, and only its header is sent.
        reply.Init(answer.data(), header.Command(), header.Sequence());
        send(waits[i].fd, answer.data(), PACKAGE_HEADER_SIZE, MSG_NOSIGNAL);
      }
    }
    for (const int link : links) close(link);
  }

  int m_listener;
  std::atomic<bool> m_done{false};
  // Guards m_jobs, which serve() fills while the test's thread copies it; the links are local to
  // serve() and need no lock.
  std::mutex m_mutex;
  std::vector<Bytes> m_jobs;
  std::thread m_thread;
};

}  // namespace peers
