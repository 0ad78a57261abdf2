// A link of the console that lost its connection passes the console logon again before it
// connects anew: fake cloud and voice services write what reaches them into one ordered record.
#include "package_bytes.h"

#include <monitor/console_session.h>
#include <monitor/console_socket.h>
#include <monitor/link_checks.h>
#include <monitor/net_work.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <net/package.h>
#include <net/testing/log_file.h>
#include <net/testing/package_server.h>
#include <net/testing/sockets.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPasswordNumber = 4321;

// What reached the two services, in order.
class Arrivals {
 public:
  void Add(std::string what) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(what));
    m_changed.notify_all();
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  // True once count events arrived within the time.
  bool WaitFor(size_t count, std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_events.size() >= count; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

loopback::Bytes Reply(const loopback::Bytes& request, const std::function<void(package&)>& body) {
  loopback::Bytes bytes(PACKAGE_BUFFER_SIZE);
  package reply;
  reply.Init(bytes.data(), U32At(request, 8), U32At(request, 12));
  body(reply);
  bytes.resize(reply.Length());
  return bytes;
}

class ConsoleSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanemonitor");
    ASSERT_TRUE(cloud.Start());
    ASSERT_TRUE(voice.Start());
    session->Begin(L"127.0.0.1", cloud.Port(), kPasswordNumber);
  }
  void TearDown() override { AfxLogClose(&log); }

  // The hub goes down and comes back: every link to the voice service is cut.
  void RestartVoice() {
    voice.Stop();
    ASSERT_TRUE(voice.Start());
  }
  bool Hello(ConsoleSocket& link) { return CheckVoiceLink(link, L"127.0.0.1", voice.Port()).voiceEnd.has_value(); }
  std::string Log() { return ReadLogFile(home, "tolvanemonitor"); }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  Arrivals arrivals;
  std::atomic<bool> passes{true};  // whether the cloud service takes the number
  loopback::PackageServer cloud{"127.0.0.1", 0, [this](const loopback::Bytes& request) {
                                  if (U32At(request, 8) != merix::CMD_GET_CLIENT_PWD) return loopback::Bytes{};
                                  arrivals.Add("logon " + std::to_string(U32At(request, 40)));
                                  return Reply(request, [this](package& p) {
                                    p.WriteByte(passes ? 1 : 0);
                                    if (passes) p.WriteWStr(L"4321");
                                  });
                                }};
  loopback::PackageServer voice{"127.0.0.1", 0, [this](const loopback::Bytes& request) {
                                  arrivals.Add(U32At(request, 8) == CMD_MONITOR_HELLO ? "hello" : "request");
                                  return Reply(request, [](package& p) {
                                    p.WriteByte(0);
                                    p.WriteU32(0);
                                  });
                                }};
  std::shared_ptr<ConsoleSession> session = std::make_shared<ConsoleSession>();
};

TEST_F(ConsoleSessionTest, LinksThatLostTheirConnectionPassTheLogonOnceBeforeTheirNextHello) {
  ConsoleSocket first, second;
  first.SetSession(session);
  second.SetSession(session);
  ASSERT_TRUE(Hello(first));  // the dialog's logon admits the first connections
  ASSERT_TRUE(Hello(second));
  ASSERT_NO_FATAL_FAILURE(RestartVoice());
  EXPECT_FALSE(Hello(second));  // each finds its connection gone
  EXPECT_FALSE(Hello(first));
  ASSERT_TRUE(Hello(first));   // passes the logon, then says hello
  ASSERT_TRUE(Hello(second));  // the logon began after its loss: it connects at once
  EXPECT_EQ(arrivals.Events(),
            (std::vector<std::string>{"hello", "hello", "logon " + std::to_string(kPasswordNumber), "hello", "hello"}));
  EXPECT_EQ(session->Relogons(), 1);
  EXPECT_EQ(voice.Connections(), 4);

  // A loss after that logon needs one of its own.
  ASSERT_NO_FATAL_FAILURE(RestartVoice());
  EXPECT_FALSE(Hello(second));
  ASSERT_TRUE(Hello(second));
  const auto events = arrivals.Events();
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[5], "logon " + std::to_string(kPasswordNumber));
  EXPECT_EQ(events[6], "hello");
  EXPECT_EQ(session->Relogons(), 2);
  EXPECT_EQ(Log().find(std::to_string(kPasswordNumber)), std::string::npos);  // the number is never logged
}

TEST_F(ConsoleSessionTest, ALinkStaysDownWhileTheLogonDoesNotPass) {
  ConsoleSocket link;
  link.SetSession(session);
  ASSERT_TRUE(Hello(link));
  ASSERT_NO_FATAL_FAILURE(RestartVoice());
  EXPECT_FALSE(Hello(link));

  passes = false;  // the password was changed on the server
  EXPECT_FALSE(Hello(link));
  cloud.Stop();  // the cloud service is away
  EXPECT_FALSE(Hello(link));
  EXPECT_EQ(voice.Connections(), 1);  // no connection was opened without the logon
  EXPECT_EQ(arrivals.Events(), (std::vector<std::string>{"hello", "logon " + std::to_string(kPasswordNumber)}));
  EXPECT_EQ(session->Relogons(), 0);

  passes = true;
  ASSERT_TRUE(cloud.Start());
  ASSERT_TRUE(Hello(link));
  EXPECT_EQ(session->Relogons(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("ConsoleSession::Admit->the console logon refused"), std::string::npos) << log;
  EXPECT_NE(log.find("ConsoleSession::Admit->the console logon passed again"), std::string::npos) << log;
  EXPECT_EQ(log.find(std::to_string(kPasswordNumber)), std::string::npos) << log;
}

TEST_F(ConsoleSessionTest, TheVoiceLinksWorkerPassesTheLogonBeforeItReconnects) {
  CNetWork link;
  link.SetSession(session);
  ASSERT_TRUE(link.Start(L"127.0.0.1", voice.Port(), 0));
  link.PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
  ASSERT_TRUE(arrivals.WaitFor(1));
  ASSERT_NO_FATAL_FAILURE(RestartVoice());
  // The first request after the restart finds the connection gone and is dropped; one of the
  // next reconnects.
  for (int tries = 0; tries < 5 && arrivals.Events().size() < 3; ++tries) {
    link.PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
    arrivals.WaitFor(3, std::chrono::seconds(2));
  }
  link.Stop();
  EXPECT_EQ(arrivals.Events(),
            (std::vector<std::string>{"request", "logon " + std::to_string(kPasswordNumber), "request"}));
  EXPECT_EQ(voice.Connections(), 2);
}

}  // namespace
