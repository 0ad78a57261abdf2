/*
 * Exercises the UDP socket against listeners on the loopback address. The push tests follow the
 * datagram in question with a marker package, so that a stray or split datagram would be received
 * in the marker's place. The request tests block the test's own thread in Request, so a helper
 * thread plays the agent, the stranger or the one who raises the stop.
 */
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <net/protocol/ports.h>
#include <net/stop_signal.h>
#include <net/udp_socket.h>

#include <net/testing/packages.h>
#include <net/testing/run_within.h>
#include <net/testing/sockets.h>
#include <net/testing/udp_listener.h>

namespace {

using loopback::Bytes;

using loopback::UdpListener;

TEST(CUDPSocket, APushLeavesAsOneDatagram) {
  UdpListener console("127.0.0.1");
  CUDPSocket udp(console.Port());
  ASSERT_TRUE(udp.IsOpen());
  Bytes push = loopback::MakePackage(0xA00D, 0);
  // Brings the push to exactly 120 bytes, with 0x7B as padding; the comparison below then covers
  // length and content in one step.
  push.resize(120, 0x7B);
  EXPECT_TRUE(udp.SendUdpNotify(DWORD(push.size()), loopback::Loopback(), push.data()));
  EXPECT_EQ(console.Receive(), push);
  // Datagrams of one socket arrive in order: the next one is the marker, not a second piece.
  const Bytes marker = loopback::MakePackage(0xA013, 1);
  EXPECT_TRUE(udp.SendUdpNotify(DWORD(marker.size()), loopback::Loopback(), marker.data()));
  EXPECT_EQ(console.Receive(), marker);
}

TEST(CUDPSocket, LengthZeroSendsNothingAndSucceeds) {
  UdpListener console("127.0.0.1");
  CUDPSocket udp(console.Port());
  // The null pointer is acceptable only together with length 0. An empty datagram, had one been
  // sent, would reach the console before the marker.
  EXPECT_TRUE(udp.SendUdpNotify(0, loopback::Loopback(), nullptr));
  const Bytes marker = loopback::MakePackage(0xA013, 1);
  EXPECT_TRUE(udp.SendUdpNotify(DWORD(marker.size()), loopback::Loopback(), marker.data()));
  EXPECT_EQ(console.Receive(), marker);
}

TEST(CUDPSocket, OpensForTheConsolePushPort) {
  CUDPSocket udp(kMonitorPushPort);
  EXPECT_TRUE(udp.IsOpen());
  EXPECT_EQ(kMonitorPushPort, 7777);
}

TEST(CUDPSocket, RequestGetsTheAnswerOrTimesOut) {
  UdpListener agent("127.0.0.1");
  CUDPSocket udp(agent.Port());
  std::thread answering([&] {
    sockaddr_in from{};
    const Bytes request = agent.Receive(3000, &from);
    // Sends the bytes back reversed, so the test can tell a real answer from its own request: 1 2
    // 3 returns as 3 2 1.
    agent.Answer(from, Bytes(request.rbegin(), request.rend()));
  });
  const Bytes request = {1, 2, 3};
  std::unique_ptr<BYTE[]> answer;
  ASSERT_TRUE(udp.Request(3, loopback::Loopback(), request.data(), answer));
  answering.join();
  // Reads one byte past the three-byte answer, so the buffer must be larger than what arrived.
  EXPECT_EQ(Bytes(answer.get(), answer.get() + 4), (Bytes{3, 2, 1, 0}));       // zero-filled after it
  EXPECT_FALSE(udp.Request(3, loopback::Loopback(), request.data(), answer));  // nobody answers
}

TEST(CUDPSocket, RequestTakesOnlyTheAnswerOfTheAddressAndPortAsked) {
  UdpListener agent("127.0.0.1"), stranger("127.0.0.1");
  CUDPSocket udp(agent.Port());
  std::thread answering([&] {
    sockaddr_in from{};
    agent.Receive(3000, &from);
    // Both answers are sent in this order from one thread; a socket that took whatever came first
    // would return 6 6 6.
    stranger.Answer(from, {6, 6, 6});  // first in the queue, from the right address but another port
    agent.Answer(from, {4, 2});
  });
  const Bytes request = {1};
  std::unique_ptr<BYTE[]> answer;
  ASSERT_TRUE(udp.Request(1, loopback::Loopback(), request.data(), answer));
  answering.join();
  EXPECT_EQ(Bytes(answer.get(), answer.get() + 2), (Bytes{4, 2}));
}

TEST(CUDPSocket, AStopEndsTheWaitForASilentAgent) {
  UdpListener silentAgent("127.0.0.1");
  CUDPSocket udp(silentAgent.Port());
  StopSignal stop;
  std::thread stopper([&] {
    silentAgent.Receive(3000);  // the request is out: the wait has begun
    stop.Raise();
  });
  const Bytes request = {1};
  std::unique_ptr<BYTE[]> answer;
  loopback::RunWithin(std::chrono::milliseconds(1000), "the request's wait",
                      [&] { EXPECT_FALSE(udp.Request(1, loopback::Loopback(), request.data(), answer, stop.Fd())); });
  // Joined before the signal and the listener it uses go out of scope; destroying a joinable
  // std::thread would also terminate the program.
  stopper.join();
}

}  // namespace
