/*
 * Finds this process's own end of a loopback link by looking through its open descriptors, so it
 * works only when server and client share the process. A client socket's local address is the
 * remote address of the socket that accepted it, and AcceptedSocketOf compares the two.
 * WaitUntilAccepted repeats that search until the server has accepted.
 */
#include <net/testing/accepted_socket.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace loopback {

namespace {

// The process's open descriptors.
std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    open.push_back(std::stoi(entry.path().filename().string()));
  return open;
}

}  // namespace

int AcceptedSocketOf(const TcpPeer& peer) {
  sockaddr_storage own{};
  socklen_t ownSize = sizeof own;
  if (getsockname(peer.fd(), reinterpret_cast<sockaddr*>(&own), &ownSize) != 0) return -1;
  for (const int fd : OpenDescriptors()) {
    sockaddr_storage remote{};
    socklen_t remoteSize = sizeof remote;
    // The client itself is skipped; descriptors that are no connected sockets fail getpeername and
    // drop out.
    if (fd != peer.fd() && getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) == 0 &&
        remoteSize == ownSize && std::memcmp(&remote, &own, ownSize) == 0)
      return fd;
  }
  return -1;
}

std::vector<int> ListeningSocketsOn(WORD port) {
  std::vector<int> listening;
  for (const int fd : OpenDescriptors()) {
    int accepts = 0;
    socklen_t size = sizeof accepts;
    sockaddr_in own{};
    socklen_t ownSize = sizeof own;
    // SO_ACCEPTCONN tells a listening socket from one merely bound to the port.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepts, &size) == 0 && accepts &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) == 0 && own.sin_family == AF_INET &&
        ntohs(own.sin_port) == port)
      listening.push_back(fd);
  }
  return listening;
}

bool WaitUntilAccepted(const TcpPeer& peer) {
  // 500 looks 10 ms apart: about 5 s.
  for (int i = 0; i < 500; ++i) {
    if (AcceptedSocketOf(peer) >= 0) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace loopback
