#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <net/protocol/ports.h>
#include <net/udp_socket.h>

#include "loopback_helpers.h"

namespace {

using loopback::Bytes;

// A UDP socket bound on 127.0.0.1 at a free port.
class UdpListener {
 public:
  UdpListener() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = loopback::Loopback();
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof(at));
    socklen_t size = sizeof(at);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
  }
  ~UdpListener() { close(fd_); }
  WORD port() const { return port_; }
  // One datagram within a second, with its sender; empty when none came.
  Bytes Receive(sockaddr_in* from = nullptr) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return {};
    Bytes got(70000);
    socklen_t size = sizeof(sockaddr_in);
    const ssize_t n =
        recvfrom(fd_, got.data(), got.size(), 0, reinterpret_cast<sockaddr*>(from), from ? &size : nullptr);
    got.resize(n > 0 ? size_t(n) : 0);
    return got;
  }
  void Answer(const sockaddr_in& to, const Bytes& bytes) {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }

 private:
  int fd_;
  WORD port_ = 0;
};

TEST(CUDPSocket, APushLeavesAsOneDatagram) {
  UdpListener console;
  CUDPSocket udp(console.port());
  ASSERT_TRUE(udp.IsOpen());
  Bytes push = loopback::MakePackage(0xA00D, 0);
  push.resize(120, 0x7B);
  EXPECT_TRUE(udp.SendUdpNotify(DWORD(push.size()), loopback::Loopback(), push.data()));
  EXPECT_EQ(console.Receive(), push);
  EXPECT_TRUE(console.Receive().empty());
}

TEST(CUDPSocket, LengthZeroSendsNothingAndSucceeds) {
  UdpListener console;
  CUDPSocket udp(console.port());
  EXPECT_TRUE(udp.SendUdpNotify(0, loopback::Loopback(), nullptr));
  EXPECT_TRUE(console.Receive().empty());
}

TEST(CUDPSocket, OpensForTheConsolePushPort) {
  CUDPSocket udp(kMonitorPushPort);
  EXPECT_TRUE(udp.IsOpen());
  EXPECT_EQ(kMonitorPushPort, 7777);
}

TEST(CUDPSocket, RequestGetsTheAnswerOrTimesOut) {
  UdpListener agent;
  CUDPSocket udp(agent.port());
  std::thread answering([&] {
    sockaddr_in from{};
    const Bytes request = agent.Receive(&from);
    agent.Answer(from, Bytes(request.rbegin(), request.rend()));
  });
  const Bytes request = {1, 2, 3};
  std::unique_ptr<BYTE[]> answer;
  ASSERT_TRUE(udp.Request(3, loopback::Loopback(), request.data(), answer));
  answering.join();
  EXPECT_EQ(Bytes(answer.get(), answer.get() + 4), (Bytes{3, 2, 1, 0}));       // zero-filled after it
  EXPECT_FALSE(udp.Request(3, loopback::Loopback(), request.data(), answer));  // nobody answers
}

TEST(CUDPSocket, RequestTakesOnlyTheAnswerOfTheAddressAndPortAsked) {
  UdpListener agent, stranger;
  CUDPSocket udp(agent.port());
  std::thread answering([&] {
    sockaddr_in from{};
    agent.Receive(&from);
    stranger.Answer(from, {6, 6, 6});  // first in the queue, from the right address but another port
    agent.Answer(from, {4, 2});
  });
  const Bytes request = {1};
  std::unique_ptr<BYTE[]> answer;
  ASSERT_TRUE(udp.Request(1, loopback::Loopback(), request.data(), answer));
  answering.join();
  EXPECT_EQ(Bytes(answer.get(), answer.get() + 2), (Bytes{4, 2}));
}

}  // namespace
