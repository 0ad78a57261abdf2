#include "loopback_requests.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>

sockaddr_in LoopbackAddress(const char* ip, WORD port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(ip);
  return a;
}

WORD BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  return ntohs(a.sin_port);
}

WORD FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in any = LoopbackAddress("127.0.0.1", 0);
  bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
  const WORD port = BoundPort(fd);
  close(fd);
  return port;
}

bool AskOnce(const char* from, WORD port, DWORD command, const std::string* body) {
  std::vector<BYTE> bytes(PACKAGE_HEADER_SIZE + 5 + (body ? body->size() : 0));
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), command, 1);
  if (body) p.WriteStrN(body->data(), static_cast<DWORD>(body->size()));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in source = LoopbackAddress(from, 0), server = LoopbackAddress("127.0.0.1", port);
  BYTE reply[PACKAGE_HEADER_SIZE];
  const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                  connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
                  send(fd, bytes.data(), p.Length(), MSG_NOSIGNAL) == static_cast<ssize_t>(p.Length()) &&
                  recv(fd, reply, sizeof reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof reply);
  close(fd);
  return ok;
}

bool WaitForVoiceService(WORD port) {
  for (int i = 0; i < 150; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (AskOnce("127.0.0.2", port, CMD_MONITOR_HELLO, nullptr)) return true;
  }
  return false;
}
