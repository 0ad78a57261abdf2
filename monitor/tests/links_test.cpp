#include "package_bytes.h"

#include <monitor/net_work.h>
#include <monitor/net_work_for_voice.h>
#include <monitor/seat_power.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <net/testing/black_hole_port.h>
#include <net/testing/log_file.h>
#include <net/testing/recording_peer.h>
#include <net/testing/run_within.h>
#include <net/udp_socket.h>
#include <win/clock.h>
#include <win/thread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <string>
#include <mutex>

namespace {

using loopback::RecordingPeer;

constexpr DWORD kLoopback = 0x0100007F;  // 127.0.0.1 in network byte order

// Stands in for the main view: records the command of every reply and push it is handed.
struct ReplySink {
  static void OnNetCallback(void* self, std::unique_ptr<BYTE[]> buffer, DWORD length) {
    auto* sink = static_cast<ReplySink*>(self);
    std::lock_guard lock(sink->mutex);
    sink->commands.push_back(length >= PACKAGE_HEADER_SIZE ? U32At(buffer.get(), 8) : 0);
    sink->arrived.notify_all();
  }
  std::vector<DWORD> WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(5), [&] { return commands.size() >= count; });
    return commands;
  }
  void Attach(NetLink& link) {
    link.m_pCallback = &ReplySink::OnNetCallback;
    link.m_pUserData = this;
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<DWORD> commands;
};

// A seat agent on loopback UDP that receives one request and answers it or not.
class FakeSeatAgent {
 public:
  FakeSeatAgent() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = kLoopback;
    socklen_t size = sizeof at;
    bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &size);
    m_port = ntohs(at.sin_port);
  }
  ~FakeSeatAgent() { close(m_fd); }
  WORD Port() const { return m_port; }
  // The request received within 3 s (empty when none); answered when asked to.
  std::vector<BYTE> Serve(bool answer) {
    pollfd wait{m_fd, POLLIN, 0};
    if (poll(&wait, 1, 3000) <= 0) return {};
    std::vector<BYTE> bytes(1024);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (answer) sendto(m_fd, "ok", 2, 0, reinterpret_cast<sockaddr*>(&from), size);
    return bytes;
  }

 private:
  int m_fd;
  WORD m_port = 0;
};

}  // namespace

TEST(CNetWork, ARequestPushedBeforeTheStartGoesOutAfterIt) {
  RecordingPeer service;
  ReplySink sink;
  CNetWork link;
  sink.Attach(link);
  link.PushCmd(NetCmdItem::Make(0xA022));
  link.PushCmd(nullptr);
  link.PushCmd(NetCmdItem::Make(0xA007, "{\"id\":1}\n"));
  ASSERT_TRUE(link.Start(L"127.0.0.1", service.Port(), 0));
  EXPECT_FALSE(link.Start(L"127.0.0.1", service.Port(), 0));  // the worker already runs

  EXPECT_EQ(sink.WaitFor(2), (std::vector<DWORD>{0xA022, 0xA007}));
  const auto sent = service.WaitFor(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].size(), 40u);
  EXPECT_EQ(std::string(sent[1].begin() + 44, sent[1].end() - 1), "{\"id\":1}\n");
  link.Stop();
}

TEST(CNetWork, ARequestTheServiceDropsIsNotRetriedAndTheNextReconnects) {
  RecordingPeer service;
  ReplySink sink;
  CNetWork link;
  sink.Attach(link);
  ASSERT_TRUE(link.Start(L"127.0.0.1", service.Port(), 0));
  link.PushCmd(NetCmdItem::Make(0xA001));
  ASSERT_EQ(sink.WaitFor(1), std::vector<DWORD>{0xA001});

  // The service takes the request and goes away without an answer: the request is dropped.
  service.SetAnswering(false);
  link.PushCmd(NetCmdItem::Make(0xA002));
  ASSERT_EQ(service.WaitFor(2).size(), 2u);
  service.SetAnswering(true);
  link.PushCmd(NetCmdItem::Make(0xA014));
  const auto sent = service.WaitFor(3);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(U32At(sent[2].data(), 8), 0xA014u);  // not 0xA002 again
  EXPECT_EQ(sink.WaitFor(2), (std::vector<DWORD>{0xA001, 0xA014}));
  EXPECT_EQ(service.Connections(), 2);
  link.Stop();
}

TEST(CNetWork, PushedCallsReachTheCallbackAndOtherDatagramsDoNot) {
  ReplySink sink;
  CNetWork link;
  sink.Attach(link);
  ASSERT_TRUE(link.Start(L"127.0.0.1", 1, 0));
  CUDPSocket sender(link.ListenPort());
  for (const auto& datagram :
       {PackageBytes(PACKAGE_MAGIC, 40, 0xA013, 40), PackageBytes(PACKAGE_MAGIC, 200, 0xA00D, 180),
        PackageBytes(PACKAGE_MAGIC, 39, 0xA00D, 39), PackageBytes(PACKAGE_MAGIC, 48, 0xA012, 48)})
    ASSERT_TRUE(sender.SendUdpNotify(static_cast<DWORD>(datagram.size()), kLoopback, datagram.data()));
  EXPECT_EQ(sink.WaitFor(1), std::vector<DWORD>{0xA012});
  link.Stop();
  EXPECT_EQ(sink.commands.size(), 1u);
}

// Sends one datagram to the loopback port from a socket bound to the given loopback address.
void SendFrom(const char* address, WORD port, const std::vector<BYTE>& datagram) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, address, &from.sin_addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = kLoopback;
  to.sin_port = htons(port);
  ASSERT_EQ(sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(datagram.size()));
  close(fd);
}

TEST(CNetWork, PushesFromAnyoneButTheServerAreIgnored) {
  ReplySink sink;
  CNetWork link;
  sink.Attach(link);
  ASSERT_TRUE(link.Start(L"127.0.0.1", 1, 0));
  // A forged offline list would delete seat rows and close chat windows.
  SendFrom("127.0.0.5", link.ListenPort(), PackageBytes(PACKAGE_MAGIC, 48, 0xA021, 48));
  SendFrom("127.0.0.1", link.ListenPort(), PackageBytes(PACKAGE_MAGIC, 48, 0xA00D, 48));
  EXPECT_EQ(sink.WaitFor(1), std::vector<DWORD>{0xA00D});  // one socket: handled in order
  link.Stop();
  EXPECT_EQ(sink.commands.size(), 1u);
}

TEST(NetLink, AReplyWhoseHandlingThrowsIsDroppedAndTheWorkerGoesOn) {
  struct ThrowingSink : ReplySink {
    static void OnNetCallback(void* self, std::unique_ptr<BYTE[]> buffer, DWORD length) {
      ReplySink::OnNetCallback(self, std::move(buffer), length);
      throw std::out_of_range("package out of range");
    }
  } sink;
  RecordingPeer service;
  CNetWork link;
  link.m_pCallback = &ThrowingSink::OnNetCallback;
  link.m_pUserData = &sink;
  link.PushCmd(NetCmdItem::Make(0xA001));
  link.PushCmd(NetCmdItem::Make(0xA002));
  ASSERT_TRUE(link.Start(L"127.0.0.1", service.Port(), 0));
  EXPECT_EQ(sink.WaitFor(2), (std::vector<DWORD>{0xA001, 0xA002}));
  link.Stop();
}

TEST(NetLink, PeriodicRequestsDoNotPileUpWhileThePeerIsAway) {
  CNetWork link;  // never started: nothing drains the queue, as while the service is away
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(link.PushCmdOnce(NetCmdItem::Make(0xA022)), i == 0);
    EXPECT_EQ(link.PushCmdOnce(NetCmdItem::Make(0xA021)), i == 0);
  }
  link.PushCmd(NetCmdItem::Make(0xA011));  // a user's request is never merged
  link.PushCmd(NetCmdItem::Make(0xA011));
  EXPECT_EQ(link.QueuedCount(), 4u);
  EXPECT_EQ(link.PopCmd()->command, 0xA022u);
  EXPECT_TRUE(link.PushCmdOnce(NetCmdItem::Make(0xA022)));  // sent: the next one may wait again
}

// How often a thread of this process has blocked: each wait that sleeps counts one.
long BlockedWaitsOf(pid_t thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  return -1;
}

TEST(NetLink, TheWorkerIdlesOnceItsQueueIsDrained) {
  struct WorkerSink : ReplySink {
    static void OnNetCallback(void* self, std::unique_ptr<BYTE[]> buffer, DWORD length) {
      static_cast<WorkerSink*>(self)->worker = gettid();
      ReplySink::OnNetCallback(self, std::move(buffer), length);
    }
    std::atomic<pid_t> worker{0};
  } sink;
  RecordingPeer service;
  CNetWork link;
  link.m_pCallback = &WorkerSink::OnNetCallback;
  link.m_pUserData = &sink;
  ASSERT_TRUE(link.Start(L"127.0.0.1", service.Port(), 0));
  link.PushCmd(NetCmdItem::Make(0xA022));
  ASSERT_EQ(sink.WaitFor(1).size(), 1u);

  // An idle worker blocks once or twice until its long wait ends; one woken by a request long
  // gone would block on every pass, twenty times a second.
  const long before = BlockedWaitsOf(sink.worker);
  ASSERT_GE(before, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  long waits = before;
  while (waits - before < 6 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waits = BlockedWaitsOf(sink.worker);
  }
  EXPECT_LT(waits - before, 6);
  link.Stop();
}

// The event is closed while another thread pushes: a race that ThreadSanitizer runs report.
TEST(NetLink, StoppingWhileOthersPushIsNoRace) {
  RecordingPeer service;
  for (int round = 0; round < 20; ++round) {
    CNetWork link;
    ASSERT_TRUE(link.Start(L"127.0.0.1", service.Port(), 0));
    std::atomic<bool> done{false};
    std::thread pusher([&] {
      while (!done) link.PushCmd(NetCmdItem::Make(0xA022));
    });
    link.Stop();
    done = true;
    pusher.join();
  }
}

// Two addresses that do not answer would hold the worker for six seconds.
TEST(NetLink, StopEndsAConnectionAttemptUnderWay) {
  loopback::BlackHolePort hole;
  CNetWork link;
  ASSERT_TRUE(link.Start(L"127.0.0.1|127.0.0.1", hole.Port(), 0));
  link.PushCmd(NetCmdItem::Make(0xA022));
  ASSERT_TRUE(hole.WaitForAttempt());
  loopback::RunWithin(std::chrono::seconds(2), "the link's stop during a connection attempt", [&] { link.Stop(); });
}

TEST(CNetWork, RequestsGoOutEvenWhenThePushPortIsTaken) {
  FakeSeatAgent holder;  // a UDP socket on a loopback port
  RecordingPeer service;
  ReplySink sink;
  CNetWork link;
  sink.Attach(link);
  ASSERT_TRUE(link.Start(L"127.0.0.1", service.Port(), holder.Port()));
  EXPECT_EQ(link.ListenPort(), 0);  // no listener
  link.PushCmd(NetCmdItem::Make(0xA022));
  EXPECT_EQ(sink.WaitFor(1), std::vector<DWORD>{0xA022});
  link.Stop();
}

TEST(NetWorkForVoice, JobsWaitForTheVoiceEndsAddress) {
  RecordingPeer voiceEnd("127.0.0.3");
  ReplySink sink;
  NetWorkForVoice link;
  sink.Attach(link);
  link.PushCmd(NetCmdItem::Make(0xA00E, "{}\n"));
  link.SendOne();  // the worker's pass, on this thread: no address yet, so the request is dropped
  EXPECT_EQ(link.PopCmd(), nullptr);
  ASSERT_TRUE(link.Start(voiceEnd.Port()));

  ClockSetOffset(86400LL * 1000 * 30);  // the send time follows the system clock
  link.SetVoiceEndAddress(htonl(0x7F000003));
  EXPECT_EQ(link.Host(), L"127.0.0.3");
  link.PushCmd(NetCmdItem::Make(0xA016, "{\"bPlay\":true}\n"));
  const auto sent = voiceEnd.WaitFor(1);
  const LONGLONG now = ClockNowSeconds();
  ClockSetOffset(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(U32At(sent[0].data(), 8), 0xA016u);
  EXPECT_EQ(sent[0].size(), 49u + 15u);
  EXPECT_NEAR(static_cast<double>(U32At(sent[0].data(), 40)), static_cast<double>(now), 2.0);
  link.Stop();
}

// A peer out of reach costs one line, not one per dropped request; its return tells how many went.
TEST(NetLink, APeerOutOfReachIsLoggedOnceAndItsReturnCountsTheDroppedRequests) {
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"tolvanemonitor");
  RecordingPeer voiceEnd("127.0.0.5");
  NetWorkForVoice link;
  ASSERT_TRUE(link.Start(voiceEnd.Port()));
  link.Stop();                 // the port stays; the passes below run on this thread
  link.SetHost(L"127.0.0.6");  // nobody listens there
  for (int i = 0; i < 3; ++i) {
    link.PushCmd(NetCmdItem::Make(0xA003, "{}\n"));
    link.SendOne();
  }
  link.SetHost(L"127.0.0.5");
  link.PushCmd(NetCmdItem::Make(0xA003, "{}\n"));
  link.SendOne();
  EXPECT_EQ(voiceEnd.WaitFor(1).size(), 1u);
  AfxLogClose(&log);
  const std::string text = ReadLogFile(home, "tolvanemonitor");
  const std::string port = std::to_string(voiceEnd.Port());
  EXPECT_EQ(Occurrences(text, "127.0.0.6:" + port + " unreachable, 0xA003 dropped"), 1) << text;
  EXPECT_EQ(Occurrences(text, "127.0.0.5:" + port + " reached again, 3 requests dropped meanwhile."), 1) << text;
}

TEST(NetWorkForVoice, StoppingFreesQueuedJobsUnsent) {
  RecordingPeer voiceEnd;
  NetWorkForVoice link;
  link.SetHost(L"127.0.0.1");
  for (int i = 0; i < 3; ++i) link.PushCmd(NetCmdItem::Make(0xA003, "{}\n"));
  link.Stop();
  EXPECT_EQ(link.PopCmd(), nullptr);
  ASSERT_TRUE(link.Start(voiceEnd.Port()));  // a stopped link starts again with an empty queue
  link.PushCmd(NetCmdItem::Make(0xA016, "{}\n"));
  const auto sent = voiceEnd.WaitFor(1);
  link.Stop();
  ASSERT_EQ(sent.size(), 1u);  // the marker alone: nothing queued before the stop went out
  EXPECT_EQ(U32At(sent[0].data(), 8), 0xA016u);
}

TEST(SeatPower, RequestSucceedsOnlyWhenTheAgentAnswers) {
  for (const bool answers : {true, false}) {
    FakeSeatAgent agent;
    std::vector<BYTE> received;
    std::thread serve([&] { received = agent.Serve(answers); });
    EXPECT_EQ(RequestSeatPower(kLoopback, SeatPowerAction::Restart, agent.Port()), answers);
    serve.join();
    ASSERT_EQ(received.size(), 48u);
    EXPECT_EQ(U32At(received.data(), 44), 1u);
  }
}
