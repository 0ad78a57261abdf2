/*
 * Each test talks over real loopback sockets to a port that the fixture starts on a free number
 * with room for two links. Clients use different 127.0.0.x addresses, so the handler can tell them
 * apart by peer. The handler runs on the port's thread, hence the atomics the tests read.
 */
#include "job_port.h"

#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A port whose handler answers status 0 and notes the last peer.
class JobPortTest : public testing::Test {
 protected:
  JobPort port{"127.0.0.1", 0, 2, [this](const loopback::Bytes& request, DWORD peer) {
                 lastPeer = peer;
                 ++handled;
                 return loopback::ReplyHeader(request);
               }};
  std::atomic<DWORD> lastPeer{0};
  std::atomic<int> handled{0};

  void SetUp() override { ASSERT_TRUE(port.Start()); }
};

TEST_F(JobPortTest, EachJobIsAnsweredOnItsLinkWithThePeersAddress) {
  loopback::TcpPeer console("127.0.0.7", port.Port());
  ASSERT_TRUE(console.connected());
  const std::string json = "{\"voice_content\":\"a\"}\n";
  // Two jobs on one connection show that the link stays open after an answer.
  for (DWORD sequence : {3u, 4u}) {
    const loopback::Bytes reply = console.Exchange(loopback::JsonRequest(CMD_PLAY_NOMALCAST, json, sequence));
    ASSERT_EQ(reply.size(), PACKAGE_HEADER_SIZE);
    EXPECT_EQ(loopback::U32At(reply, 8), CMD_PLAY_NOMALCAST);
    EXPECT_EQ(loopback::U32At(reply, 12), sequence);
    EXPECT_EQ(loopback::U32At(reply, 20), 0u);
  }
  EXPECT_EQ(lastPeer, loopback::Loopback("127.0.0.7"));
  EXPECT_EQ(handled, 2);
}

TEST_F(JobPortTest, APackageLongerThanABufferEndsItsLinkUnread) {
  loopback::TcpPeer peer("127.0.0.7", port.Port());
  // Only a header is sent, so the refusal rests on its length field alone, one byte over the
  // limit.
  ASSERT_TRUE(peer.Send(loopback::RawHeader(PACKAGE_MAGIC, PACKAGE_BUFFER_SIZE + 1)));
  EXPECT_TRUE(peer.PeerClosed());
  EXPECT_EQ(handled, 0);
}

TEST_F(JobPortTest, ALinkBeyondTheMostTakesThePlaceOfTheQuietest) {
  loopback::TcpPeer quiet("127.0.0.7", port.Port());
  loopback::TcpPeer busy("127.0.0.8", port.Port());
  // Each exchange waits for its answer, so quiet was surely heard before busy when the third link
  // comes.
  ASSERT_FALSE(quiet.Exchange(loopback::Request(CMD_TEXT_VOICE)).empty());
  ASSERT_FALSE(busy.Exchange(loopback::Request(CMD_TEXT_VOICE)).empty());
  loopback::TcpPeer late("127.0.0.9", port.Port());
  ASSERT_FALSE(late.Exchange(loopback::Request(CMD_TEXT_VOICE)).empty());
  EXPECT_TRUE(quiet.PeerClosed());
  // The link heard more recently must still be served.
  EXPECT_FALSE(busy.Exchange(loopback::Request(CMD_TEXT_VOICE)).empty());
}

}  // namespace
