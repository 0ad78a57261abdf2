// A blocking TCP client on loopback, the way seats, consoles and agents reach a service.
#pragma once

#include <net/testing/packages.h>

namespace loopback {

class TcpPeer {
 public:
  // Seats and consoles are told apart by their address: the source address is chosen.
  // Every receive gives up after 5 s.
  TcpPeer(const char* sourceIp, WORD port, const char* serverIp = "127.0.0.1");
  ~TcpPeer();
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  bool connected() const { return m_connected; }
  int fd() const { return m_fd; }
  bool Send(const Bytes& bytes);
  // One whole package, or an empty result when the peer closed or stayed silent.
  Bytes Receive();
  // Exactly count bytes, or fewer when the peer closed or stayed silent.
  Bytes ReceiveBytes(size_t count);
  Bytes Exchange(const Bytes& request) { return Send(request) ? Receive() : Bytes(); }
  // True when the peer closed the link (end of stream or reset) within the receive limit.
  bool PeerClosed();

 private:
  int m_fd;
  bool m_connected = false;
};

}  // namespace loopback
