/*
 * Sends datagrams to one port and waits for answers. SendUdpNotify and RecvUdpNotify work
 * separately, while Request sends and then accepts only an answer from the address and port it
 * wrote to. All three hold m_lock, which must be reentrant because Request calls SendUdpNotify
 * under it. If the constructor gets no socket, they return false.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <merix/log.h>
#include <net/udp_socket.h>

namespace {
constexpr int kAnswerWaitMs = 2000;
}

CUDPSocket::CUDPSocket(WORD port) : m_socket(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_port(port) {
  if (m_socket == INVALID_SOCKET) {
    AfxLogWrite(AfxGetProgramLog(), L"CUDPSocket::CUDPSocket->::socket fail!");
    return;
  }
  const int on = 1;
  setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
}

CUDPSocket::~CUDPSocket() {
  if (m_socket != INVALID_SOCKET) close(m_socket);
}

bool CUDPSocket::SendUdpNotify(DWORD length, DWORD ipv4, const void* bytes) {
  AutoLock lock(m_lock);
  if (m_socket == INVALID_SOCKET) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(m_port);
  to.sin_addr.s_addr = ipv4;
  const auto* at = static_cast<const BYTE*>(bytes);
  // Data longer than UDP_PIECE_BYTES goes out as several datagrams: two and a half pieces make
  // three. UDP promises neither arrival nor order, so true means only that the system accepted
  // them. A failure midway leaves the earlier ones sent.
  while (length > 0) {
    const DWORD piece = length < UDP_PIECE_BYTES ? length : UDP_PIECE_BYTES;
    const ssize_t n = sendto(m_socket, at, piece, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (n <= 0) return false;
    at += n;
    length -= static_cast<DWORD>(n);
  }
  return true;
}

bool CUDPSocket::RecvUdpNotify(std::unique_ptr<BYTE[]>& buffer, DWORD* length) {
  AutoLock lock(m_lock);
  if (m_socket == INVALID_SOCKET) return false;
  pollfd p{static_cast<int>(m_socket), POLLIN, 0};
  if (poll(&p, 1, kAnswerWaitMs) <= 0) return false;
  // The buffer has the full piece size and starts zeroed, so bytes beyond the datagram read as
  // zero. It replaces the caller's buffer only after a successful receive.
  std::unique_ptr<BYTE[]> received(new BYTE[UDP_PIECE_BYTES]());
  const ssize_t n = recvfrom(m_socket, received.get(), UDP_PIECE_BYTES, 0, nullptr, nullptr);
  if (n < 0) return false;
  if (length) *length = static_cast<DWORD>(n);
  buffer = std::move(received);
  return true;
}

bool CUDPSocket::Request(DWORD length, DWORD ipv4, const void* bytes, std::unique_ptr<BYTE[]>& answer, int cancelFd) {
  // Held through the wait as well, so that a RecvUdpNotify on another thread cannot take the
  // answer.
  AutoLock lock(m_lock);
  if (!SendUdpNotify(length, ipv4, bytes)) return false;
  // Anyone can send to this socket: a datagram from elsewhere is dropped, within the same wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  for (;;) {
    // Computed anew from the fixed deadline: after a foreign datagram at 500 ms, 1500 ms remain.
    // Otherwise steady foreign traffic could prolong the wait without end.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p[] = {{static_cast<int>(m_socket), POLLIN, 0}, {cancelFd, POLLIN, 0}};  // a negative descriptor is skipped
    if (left <= 0 || poll(p, 2, static_cast<int>(left)) <= 0 || p[1].revents) return false;
    std::unique_ptr<BYTE[]> received(new BYTE[UDP_PIECE_BYTES]());
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    if (recvfrom(m_socket, received.get(), UDP_PIECE_BYTES, 0, reinterpret_cast<sockaddr*>(&from), &size) < 0)
      return false;
    // Both sides are in network byte order. The sender must be the very address written to, so an
    // answer to a broadcast, which carries the host's own address, does not match.
    if (from.sin_addr.s_addr == ipv4 && from.sin_port == htons(m_port)) {
      answer = std::move(received);
      return true;
    }
  }
}
