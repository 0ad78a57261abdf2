// Loopback peers for socket tests: a raw client, a one-shot raw server, and package builders.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <merix/package_header.h>
#include <net/package.h>

namespace loopback {

using Bytes = std::vector<BYTE>;

inline DWORD Loopback(const char* dotted = "127.0.0.1") { return inet_addr(dotted); }

// Builds in a buffer of full size, then cuts it to the length the package reports. An empty text
// writes no string field at all, so such a package has only its header.
inline Bytes MakePackage(DWORD command, DWORD sequence, const std::wstring& text = L"") {
  Bytes buffer(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(buffer.data(), command, sequence);
  if (!text.empty()) p.WriteWStr(text.c_str());
  buffer.resize(p.Length());
  return buffer;
}

// Sets just the magic at offset 0 and the length at offset 4, in host byte order, and leaves the
// rest zero. The length is not checked against anything, so a test can announce far more than it
// sends.
inline Bytes RawHeader(DWORD magic, DWORD length) {
  Bytes header(PACKAGE_HEADER_SIZE, 0);
  std::memcpy(header.data(), &magic, 4);
  std::memcpy(header.data() + 4, &length, 4);
  return header;
}

// A blocking TCP client with a receive limit of 5 s.
class RawClient {
 public:
  explicit RawClient(WORD port, const char* address = "127.0.0.1") : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr(address);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    const timeval limit{5, 0};
    // Set after connect, so it bounds the receives: a silent peer makes recv fail with EAGAIN
    // instead of blocking for good.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  }
  ~RawClient() { close(fd_); }
  bool connected() const { return connected_; }
  // A partial send counts as failure. MSG_NOSIGNAL turns a closed peer into a false result, where
  // SIGPIPE would end the test process.
  bool Send(const Bytes& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // Exactly count bytes, or fewer when the peer closed or went silent.
  Bytes Receive(size_t count) {
    Bytes got(count);
    size_t have = 0;
    // TCP may deliver a package in pieces, so reading goes on until count is reached; 0 (closed)
    // or -1 (error or time-out) ends it early.
    while (have < count) {
      const ssize_t n = recv(fd_, got.data() + have, count - have, 0);
      if (n <= 0) break;
      have += size_t(n);
    }
    got.resize(have);
    return got;
  }
  // Reads the header first, then as many bytes as its length field adds: a length of
  // PACKAGE_HEADER_SIZE + 4 leads to a second read of 4. A stream that ends early gives a shorter
  // result, so callers check the size.
  Bytes ReceivePackage() {
    Bytes header = Receive(PACKAGE_HEADER_SIZE);
    if (header.size() < PACKAGE_HEADER_SIZE) return header;
    Bytes rest = Receive(PackageLength(header.data()) - PACKAGE_HEADER_SIZE);
    header.insert(header.end(), rest.begin(), rest.end());
    return header;
  }
  // True when the peer closed the connection (end of stream or reset) within 5 s.
  bool PeerClosed() {
    char byte;
    // Takes a byte off the stream if one is waiting and then returns false, so expected replies
    // must be read before this call.
    const ssize_t n = recv(fd_, &byte, 1, 0);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool connected_ = false;
};

// Listens on 127.0.0.1 and serves the first connection with the given function, on its own thread.
class OneShotServer {
 public:
  explicit OneShotServer(std::function<void(int fd)> serve) : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof(at));
    listen(listener_, 4);
    socklen_t size = sizeof(at);
    // The bind used port 0; this fetches the port the system picked, before the constructor
    // returns and port() can be asked.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    // Copies serve, as the constructor's argument is gone by the time the thread uses it.
    thread_ = std::thread([this, serve] {
      pollfd p{listener_, POLLIN, 0};
      // Without this limit a test that never connects would hang in the destructor's join.
      if (poll(&p, 1, 5000) <= 0) return;
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      serve(fd);
      close(fd);
    });
  }
  ~OneShotServer() {
    // Join comes before close because the thread still polls and accepts on the listener. It also
    // waits for serve to return.
    thread_.join();
    close(listener_);
  }
  WORD port() const { return port_; }

 private:
  int listener_;
  WORD port_ = 0;
  std::thread thread_;
};

inline void SendAll(int fd, const Bytes& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace loopback
