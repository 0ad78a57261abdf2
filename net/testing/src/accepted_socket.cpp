#include <net/testing/accepted_socket.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace loopback {

int AcceptedSocketOf(const TcpPeer& peer) {
  sockaddr_storage own{};
  socklen_t ownSize = sizeof own;
  if (getsockname(peer.fd(), reinterpret_cast<sockaddr*>(&own), &ownSize) != 0) return -1;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_storage remote{};
    socklen_t remoteSize = sizeof remote;
    if (fd != peer.fd() && getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) == 0 &&
        remoteSize == ownSize && std::memcmp(&remote, &own, ownSize) == 0)
      return fd;
  }
  return -1;
}

bool WaitUntilAccepted(const TcpPeer& peer) {
  for (int i = 0; i < 500; ++i) {
    if (AcceptedSocketOf(peer) >= 0) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace loopback
