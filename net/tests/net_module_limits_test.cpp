// What one peer can make the server module hold: memory for a length it only announces, a
// package it never finishes, connections that never say anything, connections beyond the
// configured number in all or from one address.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/netmodule.h>
#include <merix/package_header.h>
#include <merix/testing/private_network.h>
#include <merix/testing/temp_home.h>
#include <net/package.h>
#include <win/thread.h>

#include <net/testing/accepted_socket.h>
#include <net/testing/log_file.h>
#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

namespace {

using loopback::Bytes;

// Answers every package with its command, sequence and the request's length as a u32.
class LengthService : public merix::INetCallback {
 public:
  int OnReceive(merix::INetModule*, SOCKET, BYTE* request, BYTE* reply) override {
    package in(request, PackageLength(request));
    package out;
    out.Init(reply, in.Command(), in.Sequence());
    out.WriteU32(in.Length());
    return 0;
  }
  void OnClose(merix::INetModule*, SOCKET) override {
    std::lock_guard lock(mutex);
    ++closed;
  }
  int Closed() {
    std::lock_guard lock(mutex);
    return closed;
  }

 private:
  std::mutex mutex;
  int closed = 0;
};

// Peak resident memory of this process in KiB, after resetting the peak when the kernel allows.
long PeakKib(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

class NetModuleLimitsTest : public testing::Test {
 protected:
  void StartWith(const wchar_t* maxConnections, const wchar_t* packageTimeout, const wchar_t* perIp = L"64") {
    AfxSetConfigString(L"config", L"maxconnections", maxConnections);
    AfxSetConfigString(L"config", L"packagetimeout", packageTimeout);
    AfxSetConfigString(L"config", L"maxconnectionsperip", perIp);
    log = AfxLogOpen(L"tolvanesev");
    ASSERT_TRUE(AfxCreateINetModule(&module));
    module->SetCallback(&service);
    ASSERT_EQ(module->Start(0, loopback::Loopback()), 0);
    port = module->GetListenPort();
  }
  void TearDown() override {
    if (module) module->Release();
    AfxLogClose(&log);
  }
  void WaitForClosed(int count) {
    for (int i = 0; i < 1000 && service.Closed() < count; ++i) Sleep(10);
    ASSERT_EQ(service.Closed(), count);
  }
  std::string LogText() { return ReadLogFile(home, "tolvanesev"); }
  // Whether the log says it within some seconds.
  bool LogSays(const std::string& what) {
    for (int i = 0; i < 1000; ++i, Sleep(10))
      if (LogText().find(what) != std::string::npos) return true;
    return false;
  }
  DWORD RepliedLength(loopback::TcpPeer& client, const Bytes& request) {
    if (!client.Send(request)) return 0;
    const Bytes reply = client.Receive();
    if (reply.size() != PACKAGE_HEADER_SIZE + 4) return 0;
    DWORD length;
    std::memcpy(&length, reply.data() + PACKAGE_HEADER_SIZE, 4);
    return length;
  }
  // Connections from 127.0.0.1, each answered once, added to held.
  void HoldAnswered(DWORD count, std::vector<std::unique_ptr<loopback::TcpPeer>>& held) {
    for (DWORD i = 0; i < count; ++i) {
      held.push_back(std::make_unique<loopback::TcpPeer>("127.0.0.1", port));
      ASSERT_EQ(RepliedLength(*held.back(), loopback::MakePackage(1, i)), PACKAGE_HEADER_SIZE);
    }
  }
  // The first count addresses of a crowd (CrowdAddress) each hold the one connection they may, then
  // are refused as often as it takes to be gated, each connect made by the system before the module
  // refuses it; what failed, if anything.
  std::string HoldAndRefuseAgainAndAgain(int count, std::vector<std::unique_ptr<loopback::TcpPeer>>& held);

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  LengthService service;
  merix::INetModule* module = nullptr;
  WORD port = 0;
};

TEST_F(NetModuleLimitsTest, AnnouncedLengthsTakeNoMemoryAndUnfinishedPackagesAreClosed) {
  StartWith(L"100", L"1");
  constexpr int kPeers = 48;  // announcing 48 MiB in all
  const long before = PeakKib(true);
  std::vector<std::unique_ptr<loopback::TcpPeer>> peers;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<loopback::TcpPeer>("127.0.0.1", port));
    ASSERT_TRUE(peers.back()->Send(loopback::RawHeader(PACKAGE_MAGIC, PACKAGE_MAX_LENGTH)));
  }
  for (auto& peer : peers) EXPECT_TRUE(peer->PeerClosed());  // within the 5 s receive limit
  WaitForClosed(kPeers);
  EXPECT_LT(PeakKib(false) - before, 16 * 1024);
  EXPECT_NE(LogText().find("package incomplete for 1 s, connection closed"), std::string::npos);
}

TEST_F(NetModuleLimitsTest, ALargePackageArrivingInPiecesIsWhole) {
  StartWith(L"100", L"30");
  loopback::TcpPeer client("127.0.0.1", port);
  Bytes request = loopback::RawHeader(PACKAGE_MAGIC, 300000);
  request.resize(300000, 0x5A);
  for (size_t at = 0; at < request.size(); at += 7001)
    ASSERT_TRUE(client.Send(Bytes(request.begin() + at, request.begin() + std::min(at + 7001, request.size()))));
  const Bytes reply = client.Receive();
  ASSERT_EQ(reply.size(), PACKAGE_HEADER_SIZE + 4);
  DWORD length;
  std::memcpy(&length, reply.data() + PACKAGE_HEADER_SIZE, 4);
  EXPECT_EQ(length, 300000u);
  // The buffer goes back to small and the next packages still come whole.
  EXPECT_EQ(RepliedLength(client, loopback::MakePackage(1, 2, L"after")), loopback::MakePackage(1, 2, L"after").size());
}

TEST_F(NetModuleLimitsTest, ConnectionsBeyondTheLimitAreRefusedUntilOneEnds) {
  StartWith(L"3", L"30");
  std::vector<std::unique_ptr<loopback::TcpPeer>> held;
  ASSERT_NO_FATAL_FAILURE(HoldAnswered(3, held));
  loopback::TcpPeer refused("127.0.0.1", port);
  EXPECT_TRUE(refused.PeerClosed());
  EXPECT_NE(LogText().find("connection limit reached, new connections refused.(max=3"), std::string::npos);

  held.pop_back();
  WaitForClosed(1);
  loopback::TcpPeer next("127.0.0.1", port);
  EXPECT_EQ(RepliedLength(next, loopback::MakePackage(1, 9)), PACKAGE_HEADER_SIZE);
}

TEST_F(NetModuleLimitsTest, ConnectionsThatHaveNotSpokenYetCountTowardsTheLimit) {
  StartWith(L"2", L"30");
  loopback::TcpPeer first("127.0.0.1", port), second("127.0.0.1", port);
  ASSERT_TRUE(loopback::WaitUntilAccepted(first));
  ASSERT_TRUE(loopback::WaitUntilAccepted(second));
  loopback::TcpPeer refused("127.0.0.1", port);
  EXPECT_TRUE(refused.PeerClosed());
  EXPECT_EQ(RepliedLength(first, loopback::MakePackage(1, 1)), PACKAGE_HEADER_SIZE);
}

// The package time-out counts from the accept: a peer that never says anything is closed, unseen by
// the service, and its place is free again.
TEST_F(NetModuleLimitsTest, ConnectionsThatSayNothingAreClosedWhenThePackageTimeRunsOut) {
  StartWith(L"2", L"1");
  loopback::TcpPeer first("127.0.0.1", port), second("127.0.0.1", port);
  loopback::TcpPeer refused("127.0.0.1", port);
  EXPECT_TRUE(refused.PeerClosed());
  EXPECT_TRUE(first.PeerClosed());  // within the 5 s receive limit
  EXPECT_TRUE(second.PeerClosed());
  loopback::TcpPeer next("127.0.0.1", port);
  EXPECT_EQ(RepliedLength(next, loopback::MakePackage(1, 3)), PACKAGE_HEADER_SIZE);
  EXPECT_EQ(service.Closed(), 0);
  EXPECT_NE(LogText().find("nothing received within 1 s, connections closed.(count="), std::string::npos);
}

// Many silent peers make few lines: the first closing is logged at once, those after it together
// at most once a minute, and what is left when the module stops.
TEST_F(NetModuleLimitsTest, SilentConnectionsClosedAreLoggedTogether) {
  StartWith(L"100", L"1");
  constexpr int kWaves = 2, kEach = 10;
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::unique_ptr<loopback::TcpPeer>> peers;
    for (int i = 0; i < kEach; ++i) peers.push_back(std::make_unique<loopback::TcpPeer>("127.0.0.1", port));
    for (auto& peer : peers) ASSERT_TRUE(peer->PeerClosed());
  }
  const std::string line = "nothing received within 1 s, connections closed.";
  EXPECT_EQ(Occurrences(LogText(), line), 1);
  module->Release();
  module = nullptr;
  const std::string text = LogText();
  EXPECT_EQ(Occurrences(text, line), 2);
  int closed = 0;
  const std::regex count("count=(\\d+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), count); it != std::sregex_iterator(); ++it)
    closed += std::stoi((*it)[1]);
  EXPECT_EQ(closed, kWaves * kEach);
}

// One address holds at most "maxconnectionsperip" connections, silent ones included; others are
// served beside it, and each address full is logged once.
TEST_F(NetModuleLimitsTest, OneAddressHoldsAtMostItsShareOfConnections) {
  StartWith(L"100", L"30", L"3");
  const std::string line = "connection limit of one address reached, new connections refused.";
  std::vector<std::unique_ptr<loopback::TcpPeer>> held;
  for (const char* address : {"127.0.0.7", "127.0.0.8"}) {
    SCOPED_TRACE(address);
    held.push_back(std::make_unique<loopback::TcpPeer>(address, port));
    ASSERT_EQ(RepliedLength(*held.back(), loopback::MakePackage(1, 1)), PACKAGE_HEADER_SIZE);
    for (int i = 0; i < 2; ++i) {
      held.push_back(std::make_unique<loopback::TcpPeer>(address, port));  // silent
      ASSERT_TRUE(loopback::WaitUntilAccepted(*held.back()));
    }
    for (int i = 0; i < 3; ++i) {
      loopback::TcpPeer refused(address, port);
      EXPECT_TRUE(refused.PeerClosed());
    }
    EXPECT_EQ(Occurrences(LogText(), line + "(max=3,ip=" + address + ")"), 1);
  }
  loopback::TcpPeer other("127.0.0.9", port);
  EXPECT_EQ(RepliedLength(other, loopback::MakePackage(1, 2)), PACKAGE_HEADER_SIZE);

  held.erase(held.begin());  // the one of 127.0.0.7 that spoke
  WaitForClosed(1);
  loopback::TcpPeer again("127.0.0.7", port);
  EXPECT_EQ(RepliedLength(again, loopback::MakePackage(1, 3)), PACKAGE_HEADER_SIZE);
  EXPECT_EQ(Occurrences(LogText(), line), 2);
}

// Whether a connect from the address completes within the wait.
bool Connects(const char* address, WORD port, int waitMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const sockaddr_in from = loopback::Address(address, 0), to = loopback::Address("127.0.0.1", port);
  bool done = bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0;
  if (done && connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    pollfd wait{fd, POLLOUT, 0};
    int error = -1;
    socklen_t size = sizeof error;
    done = errno == EINPROGRESS && poll(&wait, 1, waitMs) == 1 &&
           getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  close(fd);
  return done;
}

// An address refused again and again for its limit has its new connections turned away by the
// system, not by the module, until it holds fewer; other addresses connect as before.
TEST_F(NetModuleLimitsTest, AnAddressRefusedAgainAndAgainIsTurnedAwayBeforeTheModuleUntilItHoldsFewer) {
  StartWith(L"100", L"30", L"2");
  std::vector<std::unique_ptr<loopback::TcpPeer>> held;
  for (DWORD i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<loopback::TcpPeer>("127.0.0.7", port));
    ASSERT_EQ(RepliedLength(*held.back(), loopback::MakePackage(1, i)), PACKAGE_HEADER_SIZE);
  }
  for (int i = 0; i < 8; ++i) {
    loopback::TcpPeer refused("127.0.0.7", port);
    EXPECT_TRUE(refused.PeerClosed());
  }
  const std::string line = "the system turns its new connections away while it holds all it may.(max=2,ip=127.0.0.7)";
  for (int i = 0; i < 500 && LogText().find(line) == std::string::npos; ++i) Sleep(10);
  ASSERT_NE(LogText().find(line), std::string::npos);
  bool turnedAway = false;  // once the filter has gone on, within moments
  for (int i = 0; i < 60 && !turnedAway; ++i) {
    turnedAway = !Connects("127.0.0.7", port, 300);
    if (!turnedAway) Sleep(50);
  }
  EXPECT_TRUE(turnedAway);
  EXPECT_TRUE(Connects("127.0.0.8", port, 5000));

  held.pop_back();
  WaitForClosed(1);
  EXPECT_TRUE(Connects("127.0.0.7", port, 5000));  // at the system's next try
}

// The queue lengths of the module's doors on the port, shortest first, as the kernel keeps them.
std::vector<int> DoorQueues(WORD port) {
  std::vector<int> queues;
  for (const int door : loopback::ListeningSocketsOn(port)) {
    tcp_info info{};
    socklen_t size = sizeof info;
    // A listening socket's information holds its queue's length where a connection's holds its
    // selectively acknowledged segments.
    if (getsockopt(door, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
      queues.push_back(static_cast<int>(info.tcpi_sacked));
  }
  std::sort(queues.begin(), queues.end());
  return queues;
}

// The queues' lengths of the crowd's doors, the longest and the others' door's, as the system lets
// them be; nothing when the crowd's would be the longest.
struct QueueLengths {
  int longest, crowds, others;
};
std::optional<QueueLengths> DistinctQueueLengths() {
  int most = 4096;
  std::ifstream("/proc/sys/net/core/somaxconn") >> most;
  const QueueLengths lengths{std::min(4096, most), std::min(1024, most), std::min(256, most)};
  if (lengths.crowds == lengths.longest) return std::nullopt;
  return lengths;
}

// Waits a while for the crowd's six doors to queue fewer, the others' door, where seats wait, as
// short as ever.
void ExpectCrowdsDoorsShortened(WORD port, QueueLengths lengths) {
  std::vector<int> after;
  for (int i = 0; i < 500 && std::count(after.begin(), after.end(), lengths.crowds) < 6; ++i) {
    if (i > 0) Sleep(10);
    after = DoorQueues(port);
  }
  EXPECT_EQ(std::count(after.begin(), after.end(), lengths.crowds), 6) << ::testing::PrintToString(after);
  EXPECT_EQ(std::count(after.begin(), after.end(), lengths.others), 1) << ::testing::PrintToString(after);
}

// Once an address is refused for its limit, its crowd alone waits at the crowd's doors, whose
// queues then hold fewer, so that what the kernel keeps for a crowd is bounded by them; before, the
// first moment of a crowd finds them at their longest.
TEST_F(NetModuleLimitsTest, TheCrowdsDoorsQueueFewerOnceACrowdIsKnown) {
  const std::optional<QueueLengths> lengths = DistinctQueueLengths();
  if (!lengths) GTEST_SKIP() << "the system queues as many connections at every socket";
  StartWith(L"100", L"30", L"1");
  const std::vector<int> before = DoorQueues(port);
  ASSERT_EQ(before.size(), 8u);
  EXPECT_EQ(std::count(before.begin(), before.end(), lengths->longest), 6) << ::testing::PrintToString(before);

  loopback::TcpPeer held("127.0.0.7", port);
  ASSERT_EQ(RepliedLength(held, loopback::MakePackage(1, 1)), PACKAGE_HEADER_SIZE);
  loopback::TcpPeer refused("127.0.0.7", port);
  EXPECT_TRUE(refused.PeerClosed());
  ExpectCrowdsDoorsShortened(port, *lengths);
}

// An address that closes its links and connects anew again and again is never refused, yet fills
// the doors' queues as a refused crowd does: past what a booting seat connects in a second, it waits
// at the crowd's doors too. A seat's few connects make no crowd.
TEST_F(NetModuleLimitsTest, AnAddressConnectingAgainAndAgainWithinItsLimitJoinsTheCrowd) {
  const std::optional<QueueLengths> lengths = DistinctQueueLengths();
  if (!lengths) GTEST_SKIP() << "the system queues as many connections at every socket";
  StartWith(L"100", L"30", L"8");
  // Each answered, so each was accepted before the next.
  const auto connectAndClose = [this](const char* from, int times) {
    for (int i = 0; i < times; ++i) {
      loopback::TcpPeer peer(from, port);
      ASSERT_EQ(RepliedLength(peer, loopback::MakePackage(1, 1)), PACKAGE_HEADER_SIZE);
    }
  };
  connectAndClose("127.0.0.8", 4);
  const std::vector<int> seat = DoorQueues(port);
  EXPECT_EQ(std::count(seat.begin(), seat.end(), lengths->longest), 6) << ::testing::PrintToString(seat);

  connectAndClose("127.0.0.7", 5);
  ExpectCrowdsDoorsShortened(port, *lengths);
}

// The n-th address of a crowd, 127.1.<n / 125>.<2 (n % 125) + 1>: no two neighbours, which a
// program holds together.
std::string CrowdAddress(int n) { return "127.1." + std::to_string(n / 125) + "." + std::to_string(2 * (n % 125) + 1); }

// Whether every one of the addresses completes a connection within the wait, trying all at once: an
// opening segment the system drops is sent again a second later, and three seconds after that.
bool AllConnect(int count, WORD port, int waitMs) {
  std::vector<int> peers;
  const sockaddr_in to = loopback::Address("127.0.0.1", port);
  for (int n = 0; n < count; ++n) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in from = loopback::Address(CrowdAddress(n).c_str(), 0);
    bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    peers.push_back(fd);
  }
  int connected = 0;
  for (int waited = 0; waited <= waitMs && connected < count; waited += 50) {
    connected = 0;
    for (const int fd : peers) {
      sockaddr_in peer{};
      socklen_t size = sizeof peer;
      connected += getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 ? 1 : 0;
    }
    if (connected < count) Sleep(50);
  }
  for (const int fd : peers) close(fd);
  return connected == count;
}

std::string NetModuleLimitsTest::HoldAndRefuseAgainAndAgain(int count,
                                                            std::vector<std::unique_ptr<loopback::TcpPeer>>& held) {
  for (int n = 0; n < count; ++n) {
    held.push_back(std::make_unique<loopback::TcpPeer>(CrowdAddress(n).c_str(), port));
    if (RepliedLength(*held.back(), loopback::MakePackage(1, 1)) != PACKAGE_HEADER_SIZE)
      return "no reply to " + CrowdAddress(n);
    for (int i = 0; i < 8; ++i) loopback::TcpPeer refused(CrowdAddress(n).c_str(), port);
  }
  return std::string();
}

// More addresses refused again and again than the kernel a café runs lets the system turn away:
// it turns away what fits, the log says how many it could not, and once they hold fewer every one
// of them connects again, none kept out by a program that could not be renewed.
TEST_F(NetModuleLimitsTest, MoreAddressesGatedThanTheKernelHoldsAllConnectAgainOnceTheyHoldFewer) {
  // Room for some three hundred addresses in each program, as Debian 12's 20,480 bytes are for
  // a few thousand: the test needs fewer connections.
  constexpr size_t kOptionMemory = 3072;
  constexpr int kAddresses = 400;
  const merix_testing::PrivateNetworkRun run = merix_testing::InPrivateNetwork(kOptionMemory, [this] {
    StartWith(L"5000", L"30", L"1");
    if (port == 0) return std::string("the module did not start");
    std::vector<std::unique_ptr<loopback::TcpPeer>> held;
    if (const std::string failed = HoldAndRefuseAgainAndAgain(kAddresses, held); !failed.empty()) return failed;
    if (!LogSays("again holds ")) return "no line says the program left addresses out:\n" + LogText();
    held.clear();
    if (!AllConnect(kAddresses, port, 10000)) return std::string("an address reopened stays turned away");
    return std::string();
  });
  if (run.outcome == merix_testing::PrivateNetworkRun::Outcome::Impossible) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.outcome, merix_testing::PrivateNetworkRun::Outcome::Passed) << run.message;
}

// A bad package from each of as many other addresses as the log keeps lines about in a minute, as a
// crowd's are; what went wrong, or nothing.
std::string FillTheLogsMinute(WORD port) {
  constexpr int kLinesKept = 1024, kAtOnce = 256;
  for (int first = 0; first < kLinesKept; first += kAtOnce) {
    std::vector<std::unique_ptr<loopback::TcpPeer>> bad;
    for (int n = first; n < first + kAtOnce; ++n) {
      const std::string address = "127.2." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
      bad.push_back(std::make_unique<loopback::TcpPeer>(address.c_str(), port));
      if (!bad.back()->Send(loopback::RawHeader(0x12345678, PACKAGE_HEADER_SIZE))) return "no send from " + address;
    }
    for (auto& peer : bad)
      if (!peer->PeerClosed()) return "a bad package's connection stays open";
  }
  return std::string();
}

// Lines about single addresses fill what the log keeps of them for the minute: the module's being
// full is said all the same.
TEST_F(NetModuleLimitsTest, AFullModuleIsSaidThoughLinesAboutSingleAddressesFillTheirMinute) {
  StartWith(L"3", L"30");
  ASSERT_EQ(FillTheLogsMinute(port), "");
  std::vector<std::unique_ptr<loopback::TcpPeer>> held;
  ASSERT_NO_FATAL_FAILURE(HoldAnswered(3, held));
  loopback::TcpPeer refused("127.0.0.1", port);
  EXPECT_TRUE(refused.PeerClosed());
  EXPECT_TRUE(LogSays("connection limit reached, new connections refused.(max=3")) << LogText();
}

// Lines about single addresses fill what the log keeps of them for the minute, as a crowd's do: the
// lines that the doors' programs left addresses out are written all the same.
TEST_F(NetModuleLimitsTest, AProgramsShortfallIsSaidThoughLinesAboutSingleAddressesFillTheirMinute) {
  // Room for some hundred addresses in each program.
  constexpr size_t kOptionMemory = 1536;
  constexpr int kAddresses = 160;
  const merix_testing::PrivateNetworkRun run = merix_testing::InPrivateNetwork(kOptionMemory, [this] {
    StartWith(L"5000", L"30", L"1");
    if (port == 0) return std::string("the module did not start");
    if (const std::string failed = FillTheLogsMinute(port); !failed.empty()) return failed;
    std::vector<std::unique_ptr<loopback::TcpPeer>> held;
    if (const std::string failed = HoldAndRefuseAgainAndAgain(kAddresses, held); !failed.empty()) return failed;
    for (const char* program : {"again holds ", "limit holds "})
      if (!LogSays(program)) return "no line says a program left addresses out:\n" + LogText();
    return std::string();
  });
  if (run.outcome == merix_testing::PrivateNetworkRun::Outcome::Impossible) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.outcome, merix_testing::PrivateNetworkRun::Outcome::Passed) << run.message;
}

// A program the kernel refuses (the option memory lowered for the while, as an allocation failing
// under pressure refuses it too) is said, and tried again at the next tick, with no change of the
// addresses it is for: once the memory lets it, the gate turns the address away and the crowd's
// doors queue fewer.
TEST_F(NetModuleLimitsTest, AProgramTheKernelRefusedIsTriedAgainAtTheNextTick) {
  constexpr size_t kOptionMemory = 20480, kNoProgramFits = 64;
  const merix_testing::PrivateNetworkRun run = merix_testing::InPrivateNetwork(kOptionMemory, [this] {
    StartWith(L"100", L"30", L"1");
    if (port == 0) return std::string("the module did not start");
    if (!merix_testing::SetOptionMemory(kNoProgramFits)) return std::string("the option memory is not lowered");
    std::vector<std::unique_ptr<loopback::TcpPeer>> held;
    if (const std::string failed = HoldAndRefuseAgainAndAgain(1, held); !failed.empty()) return failed;
    for (const char* program : {"again cannot go on", "limit cannot go on"})
      if (!LogSays(program)) return "no line says a program cannot go on:\n" + LogText();
    if (!Connects(CrowdAddress(0).c_str(), port, 1000)) return std::string("turned away with no gate on");
    if (!merix_testing::SetOptionMemory(kOptionMemory)) return std::string("the option memory is not raised");
    bool turnedAway = false;
    for (int i = 0; i < 20 && !turnedAway; ++i) {
      turnedAway = !Connects(CrowdAddress(0).c_str(), port, 300);
      if (!turnedAway) Sleep(50);
    }
    if (!turnedAway) return std::string("the gate stays off once the memory lets it on");
    // The steering is on again too: the crowd's doors queue fewer, where the system queues more.
    int most = 4096;
    std::ifstream("/proc/sys/net/core/somaxconn") >> most;
    std::vector<int> queues = DoorQueues(port);
    for (int i = 0; i < 100 && most > 1024 && std::count(queues.begin(), queues.end(), 1024) < 6; ++i) {
      Sleep(10);
      queues = DoorQueues(port);
    }
    if (most > 1024 && std::count(queues.begin(), queues.end(), 1024) < 6)
      return "the crowd's doors' queues stay " + ::testing::PrintToString(queues);
    return std::string();
  });
  if (run.outcome == merix_testing::PrivateNetworkRun::Outcome::Impossible) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.outcome, merix_testing::PrivateNetworkRun::Outcome::Passed) << run.message;
}

// Descriptors of this process, taken until the soft limit, lowered for the while, is reached.
class DescriptorsUsedUp {
 public:
  DescriptorsUsedUp() {
    getrlimit(RLIMIT_NOFILE, &m_saved);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    rlimit lowered = m_saved;
    lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, highest + 64);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::dup(0)) >= 0;) m_taken.push_back(fd);
    m_full = errno == EMFILE && !m_taken.empty();
  }
  ~DescriptorsUsedUp() { GiveBack(); }
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;
  bool Full() const { return m_full; }
  void GiveBack() {
    for (int fd : m_taken) ::close(fd);
    m_taken.clear();
    setrlimit(RLIMIT_NOFILE, &m_saved);
  }

 private:
  rlimit m_saved{};
  std::vector<int> m_taken;
  bool m_full = false;
};

// The process's threads by their task numbers.
std::set<std::string> ThreadsOfProcess() {
  std::set<std::string> tasks;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) tasks.insert(task.path().filename());
  return tasks;
}

// Whether every thread started since those before has begun its work, which shows in the name each
// gives itself. A sanitizer checks a new thread's first call with the help of a pipe, so the
// module's threads must be under way before the process's descriptors are used up.
bool NewThreadsUnderWay(const std::set<std::string>& before) {
  const auto nameOf = [](const std::string& task) {
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + task + "/comm"), name);
    return name;
  };
  const std::string unnamed = nameOf(std::to_string(getpid()));
  for (int tries = 0; tries < 500; ++tries, Sleep(10)) {
    const std::set<std::string> now = ThreadsOfProcess();
    if (std::none_of(now.begin(), now.end(),
                     [&](const std::string& task) { return !before.count(task) && nameOf(task) == unnamed; }))
      return true;
  }
  return false;
}

TEST_F(NetModuleLimitsTest, ConnectionsThatWaitedForDescriptorsAreTakenOnceSomeAreFree) {
  std::thread([] {}).join();  // a sanitizer's own thread comes with the process's second one
  const std::set<std::string> before = ThreadsOfProcess();
  StartWith(L"100", L"30");
  ASSERT_TRUE(NewThreadsUnderWay(before));
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  // Read through a descriptor taken before they are all used up.
  const int logFile = ::open((home / "log/tolvanesev.log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(logFile, 0);
  DescriptorsUsedUp used;
  ASSERT_TRUE(used.Full());
  const sockaddr_in server = loopback::Address("127.0.0.1", port);
  // The system takes the connection; the listener cannot, and says so.
  ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
  const std::string refused = "INetModule::Accept fail!!!(err=" + std::to_string(EMFILE) + ")";
  bool said = false;
  for (int i = 0; i < 500 && !said; ++i) {
    std::string text(1 << 16, '\0');
    const ssize_t length = ::pread(logFile, text.data(), text.size(), 0);
    said = length > 0 && text.find(refused) != std::string::npos;
    if (!said) Sleep(10);
  }
  used.GiveBack();
  ::close(logFile);
  ASSERT_TRUE(said) << refused;

  const timeval limit{5, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const Bytes request = loopback::MakePackage(1, 3);
  ASSERT_TRUE(loopback::SendAll(client, request));
  EXPECT_EQ(loopback::ReceivePackage(client).size(), PACKAGE_HEADER_SIZE + 4);
  ::close(client);
}

// The niceness of each of this process's threads with the name.
std::vector<int> NicenessOf(const std::string& name) {
  std::vector<int> niceness;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // After the name in parentheses: the state, then fields 4 to 19, the last the niceness.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 19; ++number) fields >> field;
    niceness.push_back(std::stoi(field));
  }
  return niceness;
}

// The listener and the desk's loop come first when the cores are short: a crowd is told apart from
// booting seats only as fast as the listener takes its connections.
TEST_F(NetModuleLimitsTest, TheStrangersLoopsYieldToTheListenerAndTheDesk) {
  StartWith(L"100", L"30");
  // Each thread names itself and sets its niceness as it starts, which may be a moment after Start.
  std::vector<int> listener, desk, loops;
  for (int i = 0; i < 200; ++i, Sleep(10)) {
    listener = NicenessOf("net-accept");
    desk = NicenessOf("net-desk");
    loops = NicenessOf("net-loop");
    if (listener.size() == 1 && desk.size() == 1 && loops.size() == AfxNetModuleThreadCount() &&
        std::all_of(loops.begin(), loops.end(), [&](int loop) { return loop > listener[0]; }))
      break;
  }
  ASSERT_EQ(listener.size(), 1u);
  ASSERT_EQ(desk.size(), 1u);
  ASSERT_EQ(loops.size(), AfxNetModuleThreadCount());
  for (const int loop : loops) EXPECT_GT(loop, listener[0]);
  EXPECT_EQ(desk[0], listener[0]);
}

}  // namespace
