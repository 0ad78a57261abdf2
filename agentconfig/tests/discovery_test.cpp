/*
 * Checks how announcements become a list of servers, from the text of a datagram through the rules
 * of the list to the listener on a UDP port. The parser and the list are called directly with
 * addresses and times as arguments, so their tests need neither sockets nor waiting. The listener
 * gets real datagrams from sockets bound to different 127.x addresses, which stand for different
 * machines. Its callback adds to a Reports object, on which the test thread waits.
 */
#include "discovered_servers.h"
#include "discovery_listener.h"
#include "fake_agent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace agentconfig {
namespace {

using namespace std::chrono_literals;

// Returns the address in network byte order, the form in which the list takes senders and gives
// back forgotten servers. Text that is no address gives 0.
DWORD Ipv4(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address.s_addr;
}

TEST(DiscoveryTest, OnlyADottedAddressIsAnAnnouncement) {
  struct Case {
    std::string body;
    std::wstring address;
  };
  const Case cases[] = {
      {"192.168.1.5", L"192.168.1.5"},
      {std::string("10.0.0.1\0", 9), L"10.0.0.1"},
      {"", L""},
      {"hello", L""},
      {"192.168.1", L""},
      {"192.168.1.256", L""},
      {"192.168.01.5", L""},
      {" 192.168.1.5", L""},
      {"192.168.1.5x", L""},
      {std::string("1.2.3.4\0junk", 12), L""},
  };
  for (const Case& c : cases) EXPECT_EQ(AnnouncedAddress(c.body.data(), c.body.size()), c.address) << c.body;
}

// The body of a datagram once entered the list whoever sent it.
TEST(DiscoveryTest, ServerIsListedOnlyByItsOwnAnnouncement) {
  using Verdict = DiscoveredServers::Verdict;
  struct Case {
    const char* sender;
    std::string body;
    Verdict verdict;
  };
  // The cases run in order against one list: the second is Known only because the first was
  // Listed, and the last shows that a sender rejected before is still listed once it announces
  // itself.
  const Case cases[] = {
      {"192.168.1.5", "192.168.1.5", Verdict::Listed},
      {"192.168.1.5", std::string("192.168.1.5\0", 12), Verdict::Known},
      {"192.168.1.6", "192.168.1.5", Verdict::NotItsOwn},
      {"192.168.1.6", "10.0.0.1", Verdict::NotItsOwn},
      {"192.168.1.6", "junk", Verdict::NotItsOwn},
      {"192.168.1.6", "", Verdict::NotItsOwn},
      {"192.168.1.6", "192.168.1.6", Verdict::Listed},
  };
  DiscoveredServers servers;
  // One time for all cases, so nothing ages between them.
  const auto now = DiscoveryClock::now();
  for (const Case& c : cases)
    EXPECT_EQ(servers.Heard(Ipv4(c.sender), c.body.data(), c.body.size(), now), c.verdict) << c.sender << " " << c.body;
  EXPECT_EQ(servers.Size(), 2u);
}

TEST(DiscoveryTest, ListIsBoundedAndSilentServersAreForgotten) {
  using Verdict = DiscoveredServers::Verdict;
  // Room for two servers, each forgotten after more than 30 s of silence.
  DiscoveredServers servers(2, 30s);
  const auto start = DiscoveryClock::now();
  auto hear = [&](const char* address, std::chrono::seconds at) {
    const std::string body = address;
    return servers.Heard(Ipv4(address), body.data(), body.size(), start + at);
  };
  EXPECT_EQ(hear("10.0.0.1", 0s), Verdict::Listed);
  EXPECT_EQ(hear("10.0.0.2", 0s), Verdict::Listed);
  EXPECT_EQ(hear("10.0.0.3", 0s), Verdict::Full);
  // Hearing a known server again renews its time: it now counts from 20 s, not from 0 s.
  EXPECT_EQ(hear("10.0.0.1", 20s), Verdict::Known);
  // At 30 s the second server has been silent for exactly the limit and stays; at 31 s it is over
  // the limit and goes.
  EXPECT_TRUE(servers.Forget(start + 30s).empty());
  EXPECT_EQ(servers.Forget(start + 31s), std::vector<DWORD>{Ipv4("10.0.0.2")});
  // The forgotten server has left a free place, so the address refused before now gets in.
  EXPECT_EQ(hear("10.0.0.3", 31s), Verdict::Listed);
  // The first server has been silent for 55 - 20 = 35 s, the third for only 55 - 31 = 24 s.
  EXPECT_EQ(servers.Forget(start + 55s), std::vector<DWORD>{Ipv4("10.0.0.1")}) << "10.0.0.3 came at 31 s";
}

// Carries the listener's reports over to the test thread; the lock covers both adding and copying.
class Reports {
 public:
  void Add(const std::wstring& address, bool listed) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_reports.emplace_back(address, listed);
    m_changed.notify_all();
  }
  std::vector<std::pair<std::wstring, bool>> WaitFor(size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock<std::mutex> hold(m_lock);
    // When the time runs out the reports so far are returned, so a missing one fails the
    // comparison instead of hanging the test.
    m_changed.wait_for(hold, limit, [&] { return m_reports.size() >= count; });
    return m_reports;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::pair<std::wstring, bool>> m_reports;
};

void Announce(int sender, WORD port, const std::string& body) {
  agentconfig_testing::SendTo(sender, port, agentconfig_testing::Bytes(body.begin(), body.end()));
}

TEST(DiscoveryTest, ListenerReportsServersAsTheyComeAndGo) {
  const WORD port = agentconfig_testing::FreeUdpPort();
  Reports reports;
  // Declared after the reports its callback writes to, so it is destroyed before them.
  DiscoveryListener listener;
  ASSERT_TRUE(listener.Start(
      port, [&](const std::wstring& a, bool listed) { reports.Add(a, listed); }, DiscoveredServers(kMaxServers, 1s)));
  const int server = agentconfig_testing::BoundLoopbackSocket(0, 0x7F000002);
  Announce(server, port, "junk");
  Announce(server, port, "192.168.1.1");
  Announce(server, port, "127.0.0.2");
  Announce(server, port, "127.0.0.2");
  using Report = std::pair<std::wstring, bool>;
  // Four datagrams give two reports: junk, a foreign address and the repetition are not reported,
  // and the removal follows after a second of silence.
  EXPECT_EQ(reports.WaitFor(2), (std::vector<Report>{{L"127.0.0.2", true}, {L"127.0.0.2", false}}));
  close(server);
}

// One minute of forged announcements once hid the real server for 12 minutes: the listener
// rested 3 s after each one, and the flood waited in the socket's buffer.
TEST(DiscoveryTest, FloodOfForgedAnnouncementsDoesNotHoldTheServerBack) {
  const WORD port = agentconfig_testing::FreeUdpPort();
  Reports reports;
  DiscoveryListener listener;
  ASSERT_TRUE(listener.Start(port, [&](const std::wstring& a, bool listed) { reports.Add(a, listed); }));
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const int forger = agentconfig_testing::BoundLoopbackSocket(0, 0x7F000003);
    for (unsigned i = 0; flooding; ++i)
      Announce(forger, port, "10.0." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1));
    close(forger);
  });
  const int server = agentconfig_testing::BoundLoopbackSocket(0, 0x7F000002);
  std::vector<std::pair<std::wstring, bool>> seen;
  // The server announces itself every 100 ms (at most) while the flood runs.
  for (int i = 0; i < 100 && seen.empty(); ++i) {
    Announce(server, port, "127.0.0.2");
    seen = reports.WaitFor(1, 100ms);
  }
  // Cleared before the join, as the flood ends only when it sees the flag.
  flooding = false;
  flood.join();
  close(server);
  EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, bool>>{{L"127.0.0.2", true}}));
}

}  // namespace
}  // namespace agentconfig
