/*
 * Runs a loopback server in-process and checks, through real TCP peers, how it answers packages,
 * counts links, stops and restarts. Each test starts its server first and reads the port
 * afterwards, since port 0 leaves the choice to the system. Connections() is checked as a running
 * total, OpenLinks() as what is held at the moment.
 */
#include <net/testing/package_server.h>
#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using loopback::Bytes;

class PackageServerTest : public testing::Test {
 protected:
  // Built anew for each test, so the connection counts start from zero.
  loopback::PackageServer server{"127.0.0.1", 0, [](const Bytes& request) { return loopback::ReplyHeader(request); }};
};

// True when a socket of anyone else can bind the port now.
bool OthersCanBind(WORD port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // With this option, leftovers of closed connections do not block the bind, while a listening
  // socket still does; a failed bind therefore points to a holder of the port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in at = loopback::Address("127.0.0.1", port);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
  close(fd);
  return bound;
}

TEST_F(PackageServerTest, AnswersEachPackageOfALink) {
  ASSERT_TRUE(server.Start());
  loopback::TcpPeer peer("127.0.0.1", server.Port());
  for (DWORD sequence = 1; sequence <= 3; ++sequence) {
    const Bytes reply = peer.Exchange(loopback::MakePackage(0xA001, sequence));
    ASSERT_EQ(reply.size(), 40u);
    EXPECT_EQ(loopback::U32At(reply, 12), sequence);
  }
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(PackageServerTest, AFinishedLinkGivesItsThreadBack) {
  ASSERT_TRUE(server.Start());
  for (int i = 0; i < 20; ++i) {
    loopback::TcpPeer peer("127.0.0.1", server.Port());
    ASSERT_EQ(peer.Exchange(loopback::MakePackage(1, i)).size(), 40u);
  }
  loopback::TcpPeer last("127.0.0.1", server.Port());
  // The answer proves that the server has taken this link before OpenLinks() is polled.
  ASSERT_EQ(last.Exchange(loopback::MakePackage(1, 99)).size(), 40u);
  // The twenty closed links end on their own threads; then only the open one holds a thread.
  for (int i = 0; i < 500 && server.OpenLinks() > 1; ++i) usleep(10 * 1000);
  EXPECT_EQ(server.OpenLinks(), 1u);
  // Twenty closed links and the open one: closing takes nothing off this total.
  EXPECT_EQ(server.Connections(), 21);
}

TEST_F(PackageServerTest, AStoppedServerRefusesLinksAndKeepsItsPort) {
  ASSERT_TRUE(server.Start());
  const WORD port = server.Port();
  loopback::TcpPeer before("127.0.0.1", port);
  ASSERT_TRUE(before.connected());
  server.Stop();
  EXPECT_TRUE(before.PeerClosed());
  EXPECT_FALSE(loopback::TcpPeer("127.0.0.1", port).connected());
  // Refusing connections and giving up the port are separate things: the stopped server still
  // holds its number, so the restart below gets the same one.
  EXPECT_FALSE(OthersCanBind(port));
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(server.Port(), port);
  loopback::TcpPeer after("127.0.0.1", port);
  EXPECT_EQ(after.Exchange(loopback::MakePackage(1, 1)).size(), 40u);
}

TEST_F(PackageServerTest, AnEmptyAnswerEndsTheLink) {
  // The handler is fixed at construction, so this case needs a server of its own.
  loopback::PackageServer silent("127.0.0.1", 0, [](const Bytes&) { return Bytes(); });
  ASSERT_TRUE(silent.Start());
  loopback::TcpPeer peer("127.0.0.1", silent.Port());
  ASSERT_TRUE(peer.Send(loopback::MakePackage(1, 1)));
  EXPECT_TRUE(peer.PeerClosed());
}

}  // namespace
