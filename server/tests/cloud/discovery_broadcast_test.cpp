#include <server/cloud/discovery_broadcast.h>

#include <net/testing/log_file.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using merix::DiscoveryBroadcast;

TEST(DiscoveryBroadcastTest, LoopbackServersAnnounceOnTheLoopbackNetworkOnly) {
  struct Case {
    const char* server;
    const char* destination;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.255.255.255"},
      {"127.0.0.21", "127.255.255.255"},
      {"192.168.1.2", "255.255.255.255"},
      {"", "255.255.255.255"},
  };
  for (const Case& c : cases) {
    in_addr expected{};
    inet_pton(AF_INET, c.destination, &expected);
    EXPECT_EQ(DiscoveryBroadcast::Destination(c.server), expected.s_addr) << c.server;
  }
}

// A loopback server once announced the host's first other address, where nothing listens.
TEST(DiscoveryBroadcastTest, ServerAnnouncesWhereItsServicesListen) {
  struct Case {
    const char* server;
    std::string announced;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.21", "127.0.0.1"},
      {"192.168.1.2", DiscoveryBroadcast::HostAddressText("192.168.1.2")},
  };
  for (const Case& c : cases) EXPECT_EQ(DiscoveryBroadcast::AnnouncedText(c.server), c.announced) << c.server;
  EXPECT_EQ(DiscoveryBroadcast::HostAddressText("10.1.1.1").find('\0'), std::string::npos);
}

// The datagram is the address text alone, sent from that address: listeners take only a
// server's own announcement.
TEST(DiscoveryBroadcastTest, TheDatagramIsTheAddressTextFromThatAddress) {
  int listener = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
  socklen_t size = sizeof(local);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size);

  DiscoveryBroadcast announcer(ntohs(local.sin_port), "127.0.0.21");
  ASSERT_TRUE(announcer.Open());
  ASSERT_TRUE(announcer.Send());
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char buffer[64];
  sockaddr_in from{};
  size = sizeof(from);
  ssize_t n = ::recvfrom(listener, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &size);
  ::close(listener);

  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "127.0.0.1");
  char sender[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, sender, sizeof(sender));
  EXPECT_STREQ(sender, "127.0.0.1");
}

TEST(DiscoveryBroadcastTest, FailuresAreLoggedOnceUntilASendSucceeds) {
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"tolvanesev");
  DiscoveryBroadcast unopened(5560, "127.0.0.1");
  EXPECT_FALSE(unopened.Send());
  EXPECT_FALSE(unopened.Send());
  AfxLogClose(&log);
  std::string text = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(text.find("CCloudSev::OnRunThread->sendto fail!err="),
            text.rfind("CCloudSev::OnRunThread->sendto fail!err="));
  EXPECT_NE(text.find("CCloudSev::OnRunThread->sendto fail!err="), std::string::npos);
}

}  // namespace
