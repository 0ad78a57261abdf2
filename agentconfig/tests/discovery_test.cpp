#include "discovery_listener.h"
#include "fake_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace agentconfig {
namespace {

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

class Reports {
 public:
  void Add(const std::wstring& address) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_addresses.push_back(address);
    m_changed.notify_all();
  }
  std::vector<std::wstring> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::seconds(10), [&] { return m_addresses.size() >= count; });
    return m_addresses;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::wstring> m_addresses;
};

TEST(DiscoveryTest, ListenerReportsAnnouncementsAndSkipsGarbage) {
  const WORD port = agentconfig_testing::FreeUdpPort();
  Reports reports;
  DiscoveryListener listener;
  ASSERT_TRUE(listener.Start(
      port, [&](const std::wstring& a) { reports.Add(a); }, 0));
  const int sender = agentconfig_testing::BoundLoopbackSocket();
  agentconfig_testing::SendTo(sender, port, {'j', 'u', 'n', 'k'});
  const std::string body = "192.168.1.1";
  agentconfig_testing::SendTo(sender, port, agentconfig_testing::Bytes(body.begin(), body.end()));
  EXPECT_EQ(reports.WaitFor(1), std::vector<std::wstring>{L"192.168.1.1"});
  close(sender);
}

TEST(DiscoveryTest, StopEndsTheListenerWhileItRests) {
  const WORD port = agentconfig_testing::FreeUdpPort();
  Reports reports;
  DiscoveryListener listener;
  ASSERT_TRUE(listener.Start(
      port, [&](const std::wstring& a) { reports.Add(a); }, 600000));
  const int sender = agentconfig_testing::BoundLoopbackSocket();
  const std::string body = "10.1.2.3";
  agentconfig_testing::SendTo(sender, port, agentconfig_testing::Bytes(body.begin(), body.end()));
  reports.WaitFor(1);
  const auto start = std::chrono::steady_clock::now();
  listener.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  close(sender);
}

}  // namespace
}  // namespace agentconfig
