// The small UDP sender (and request-and-answer client): one IPv4 datagram socket with its lock.
#pragma once

#include <memory>

#include <net/lock.h>
#include <win/types.h>

constexpr DWORD UDP_PIECE_BYTES = 65536;

class CUDPSocket {
 public:
  // Sends go to this UDP port of the address given with each send.
  explicit CUDPSocket(WORD port);
  ~CUDPSocket();
  CUDPSocket(const CUDPSocket&) = delete;
  CUDPSocket& operator=(const CUDPSocket&) = delete;

  // The bytes in datagrams of at most 65536 bytes, in order; true when every byte went out.
  // Length 0 sends nothing and succeeds; a socket that could not be made fails.
  bool SendUdpNotify(DWORD length, DWORD ipv4, const void* bytes);
  // One datagram within 2 seconds into a zero-filled 65536-byte buffer.
  bool RecvUdpNotify(std::unique_ptr<BYTE[]>& buffer, DWORD* length = nullptr);
  // Send, then wait for one answering datagram from that address and port, under the lock. A
  // readable cancel descriptor (see StopSignal) ends the wait at once, as a failure.
  bool Request(DWORD length, DWORD ipv4, const void* bytes, std::unique_ptr<BYTE[]>& answer, int cancelFd = -1);

  // The socket is made once by the constructor and only read afterwards.
  bool IsOpen() const { return m_socket != INVALID_SOCKET; }

 private:
  CriticalSectionEx m_lock;  // one exchange at a time on the socket
  const SOCKET m_socket;
  const WORD m_port;
};
