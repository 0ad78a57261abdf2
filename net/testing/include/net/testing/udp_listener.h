// A UDP socket that receives what a service pushes, e.g. a console's push port.
#pragma once

#include <net/testing/packages.h>

#include <netinet/in.h>

namespace loopback {

class UdpListener {
 public:
  // Port 0 takes a free one.
  explicit UdpListener(const char* ip, WORD port = 0);
  ~UdpListener();
  UdpListener(const UdpListener&) = delete;
  UdpListener& operator=(const UdpListener&) = delete;

  WORD Port() const;
  // One datagram within the time, else an empty result; its sender when asked.
  Bytes Receive(int milliseconds = 3000, sockaddr_in* from = nullptr);
  void Answer(const sockaddr_in& to, const Bytes& bytes);

 private:
  int m_fd;
};

}  // namespace loopback
