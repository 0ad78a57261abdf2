// Plain socket steps that the loopback peers share.
#pragma once

#include <win/types.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <net/testing/packages.h>

namespace loopback {

// An IPv4 address in network byte order.
DWORD Loopback(const char* dotted = "127.0.0.1");
sockaddr_in Address(const char* ip, WORD port);
WORD BoundPort(int fd);
// A port free on every address right now (SOCK_STREAM or SOCK_DGRAM), for a program that must be
// told its ports before it starts. The kernel never picks it for a socket of its own, and no other
// test process of the machine is handed it while this one lives.
WORD FreePort(int type = SOCK_STREAM);

// Exactly count bytes; false when the peer closed or the receive limit passed first.
bool ReceiveExactly(int fd, BYTE* out, size_t count);
// One whole package, or an empty result when the peer closed, stayed silent or sent a broken header.
Bytes ReceivePackage(int fd);
bool SendAll(int fd, const Bytes& bytes);

}  // namespace loopback

namespace loopback {

// A loopback port that refuses every connection for as long as this object lives: it is bound
// and never listens, so nothing else can take it meanwhile.
class RefusingPort {
 public:
  explicit RefusingPort(const char* ip = "127.0.0.1");
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  WORD Port() const { return m_port; }

 private:
  int m_fd;
  WORD m_port;
};

}  // namespace loopback
