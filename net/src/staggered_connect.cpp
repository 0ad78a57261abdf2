#include "staggered_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

namespace {

constexpr int kAttemptEveryMs = 100;
constexpr size_t kMostUnderWay = 4;
static_assert(kMostUnderWay >= 2, "the first attempt and one that makes way");

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A socket with its connection attempt under way, or -1.
int StartAttempt(DWORD address, WORD port, DWORD localAddress) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = localAddress;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  remote.sin_addr.s_addr = address;
  // An attempt that lost, yet reached the server, leaves it at once.
  const linger hardClose{1, 0};
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hardClose, sizeof(hardClose)) == 0 &&
      (connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == 0 || errno == EINPROGRESS))
    return fd;
  close(fd);
  return -1;
}

}  // namespace

int ConnectStaggered(DWORD address, WORD port, DWORD localAddress, int waitMs, int cancelFd) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  Clock::time_point nextAttempt = Clock::now();
  // The cancel descriptor first, then the attempts under way, the oldest first.
  std::array<pollfd, 1 + kMostUnderWay> waits{};
  waits[0] = {cancelFd, POLLIN, 0};
  size_t underWay = 0;
  bool canStart = true;
  int connected = -1;
  bool failed = false;
  while (connected < 0 && !failed) {
    if (canStart && Clock::now() >= nextAttempt) {
      if (underWay == kMostUnderWay) {
        // The first stays, for a server far away whose answer takes longer than the others live;
        // the oldest of the others has not connected by now: its opening segment was dropped, and
        // the system would send it again only a second after it first went.
        close(waits[2].fd);
        std::move(waits.begin() + 3, waits.end(), waits.begin() + 2);
        --underWay;
      }
      const int fd = StartAttempt(address, port, localAddress);
      if (fd >= 0) {
        waits[1 + underWay++] = {fd, POLLOUT, 0};
        nextAttempt += std::chrono::milliseconds(kAttemptEveryMs);
      } else {
        canStart = false;  // those under way may still connect
      }
    }
    if (underWay == 0) break;
    const Clock::time_point until = canStart ? std::min(nextAttempt, deadline) : deadline;
    const int ready = poll(waits.data(), 1 + underWay, MillisecondsUntil(until));
    if (ready < 0 && errno != EINTR) break;
    if (waits[0].revents & POLLIN) break;
    for (size_t i = 1; ready > 0 && i <= underWay && connected < 0; ++i) {
      if (waits[i].revents == 0) continue;
      // A refused connection also shows as writable: only SO_ERROR tells.
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(waits[i].fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
        connected = waits[i].fd;
      else
        failed = true;
    }
    if (Clock::now() >= deadline) break;
  }
  for (size_t i = 1; i <= underWay; ++i)
    if (waits[i].fd != connected) close(waits[i].fd);
  return connected;
}
