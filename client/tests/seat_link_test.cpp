#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <net/socket_ex.h>

#include "../src/seat_link.h"
#include "fake_voice_service.h"

namespace {

using namespace std::chrono_literals;

// Collects what the link's receive thread delivers.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Bytes> packages;

  static int Take(void* user, BYTE* data, DWORD length) {
    auto* inbox = static_cast<Inbox*>(user);
    std::lock_guard lock(inbox->mutex);
    inbox->packages.emplace_back(data, data + length);
    delete[] data;
    inbox->arrived.notify_all();
    return 0;
  }
  std::vector<Bytes> WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 10s, [&] { return packages.size() >= count; });
    return packages;
  }
};

// A link to the stand-in service, connected, its packages collected.
class SeatLinkFixture : public ::testing::Test {
 protected:
  explicit SeatLinkFixture(std::chrono::milliseconds answerLimit) : m_link(nullptr, answerLimit) {}
  void SetUp() override {
    m_link.SetRecvCallback(&Inbox::Take, &m_inbox);
    ASSERT_TRUE(m_link.StartLoopRecv());
    ASSERT_EQ(0, m_link.ConnectServer(L"127.0.0.1", m_service.Port()));
    ASSERT_TRUE(m_service.WaitForLink());
  }
  // After the link was given up: a new one carries the service's next package whole and alone.
  void ExpectANewLinkCarriesAPackage(DWORD echo) {
    ASSERT_EQ(0, m_link.ConnectServer(L"127.0.0.1", m_service.Port()));
    ASSERT_TRUE(m_service.WaitForLink());
    const Bytes good = MakePackage(0xA020, echo);
    ASSERT_TRUE(m_service.Write(good));
    EXPECT_EQ(std::vector<Bytes>{good}, m_inbox.WaitFor(1));
  }

  FakeVoiceService m_service;
  Inbox m_inbox;
  merix::SocketEx m_link;
};

// The service here answers nothing; these links are never given up for that (the answer rule
// has tests of its own).
class SeatLinkTest : public SeatLinkFixture {
 protected:
  SeatLinkTest() : SeatLinkFixture(std::chrono::minutes(10)) {}
  // Past the first package, which the service then has: nothing more waits for its acknowledgement.
  void OpenWithAHello() {
    ASSERT_TRUE(m_link.Send(m_hello.data(), static_cast<DWORD>(m_hello.size())));
    ASSERT_EQ(1u, m_service.WaitFor(1).size());
  }

  const Bytes m_hello = MakePackage(0xA013, 1, "seat-01");
};

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

TEST_F(SeatLinkTest, TwoPackagesInOneSegmentArriveAsTwoInOrder) {
  const Bytes first = MakePackage(0xA011, 7, "{\"msg_txt\":\"a\"}");
  const Bytes second = MakePackage(0xA020, 8, "{\"arrowtalk\":true}");
  ASSERT_TRUE(m_service.Write(Join(first, second)));
  const auto got = m_inbox.WaitFor(2);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(first, got[0]);
  EXPECT_EQ(second, got[1]);
}

TEST_F(SeatLinkTest, PackageSplitWithPauseLongerThanAReceiveWaitArrivesWhole) {
  const Bytes whole = MakePackage(0xA011, 9, "{\"msg_txt\":\"split across a pause\"}");
  const Bytes head(whole.begin(), whole.begin() + 30), rest(whole.begin() + 30, whole.end());
  ASSERT_TRUE(m_service.Write(head));
  // Longer than the 2-second wait after which the bytes held used to be dropped.
  std::this_thread::sleep_for(2500ms);
  ASSERT_TRUE(m_service.Write(rest));
  const Bytes after = MakePackage(0xA020, 10);
  ASSERT_TRUE(m_service.Write(after));
  const auto got = m_inbox.WaitFor(2);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(whole, got[0]);
  EXPECT_EQ(after, got[1]);
  EXPECT_TRUE(m_link.IsOpen());
}

TEST_F(SeatLinkTest, BrokenFramingEndsTheLinkAndANewLinkWorks) {
  Bytes broken = MakePackage(0xA011, 1);
  broken[0] = 'x';
  ASSERT_TRUE(m_service.Write(broken));
  ASSERT_TRUE(m_service.WaitForSeatClose());
  EXPECT_FALSE(m_link.IsOpen());
  ExpectANewLinkCarriesAPackage(2);
}

TEST_F(SeatLinkTest, OversizedHeaderEndsTheLink) {
  Bytes huge = MakePackage(0xA011, 1);
  const DWORD length = merix::SEAT_LINK_BUFFER + 1;
  std::memcpy(huge.data() + 4, &length, 4);
  ASSERT_TRUE(m_service.Write(huge));
  EXPECT_TRUE(m_service.WaitForSeatClose());
}

TEST_F(SeatLinkTest, ServiceEndingTheLinkClosesIt) {
  m_service.DropLink();
  for (int i = 0; i < 1000 && m_link.IsOpen(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(m_link.IsOpen());
  EXPECT_FALSE(m_link.Send(MakePackage(0xA013, 0).data(), 40));
}

TEST_F(SeatLinkTest, SendsFromTwoThreadsStayWhole) {
  const Bytes a = MakePackage(0xA012, 0, std::string(30000, 'a').c_str());
  const Bytes b = MakePackage(0xA00D, 0, std::string(30000, 'b').c_str());
  // Together below what the link keeps unsent, so a service that reads slowly under load never
  // makes it give up; each package is still larger than one write of a full socket takes.
  constexpr int kEach = 16;
  static_assert(2 * kEach * 31000 < merix::SEAT_LINK_MAX_UNSENT);
  auto sendAll = [&](const Bytes& p) {
    for (int i = 0; i < kEach; ++i) EXPECT_TRUE(m_link.Send(p.data(), static_cast<DWORD>(p.size())));
  };
  std::thread one(sendAll, a), two(sendAll, b);
  one.join();
  two.join();
  const auto got = m_service.WaitFor(2 * kEach);
  ASSERT_EQ(size_t(2 * kEach), got.size());
  for (const Bytes& p : got) EXPECT_TRUE(p == a || p == b);
}

// A service that stops reading fills the socket: what it does not take waits in the link, in
// order, and the receive thread writes it once the service reads again. No send waits for it.
TEST_F(SeatLinkTest, WhatAFullSocketDoesNotTakeFollowsOnceTheServiceReads) {
  OpenWithAHello();
  m_service.SetReading(false);
  std::vector<Bytes> sent{m_hello};
  for (DWORD i = 0; i < 1000 && m_link.UnsentBytes() == 0; ++i) {
    sent.push_back(MakePackage(0xA012, i, std::string(30000, static_cast<char>('a' + i % 26)).c_str()));
    ASSERT_TRUE(m_link.Send(sent.back().data(), static_cast<DWORD>(sent.back().size())));
  }
  ASSERT_GT(m_link.UnsentBytes(), 0u) << "the socket buffers never filled";
  for (DWORD i = 0; i < 3; ++i) {
    sent.push_back(MakePackage(0xA00D, i));
    ASSERT_TRUE(m_link.Send(sent.back().data(), static_cast<DWORD>(sent.back().size())));
  }
  m_service.SetReading(true);
  EXPECT_EQ(sent, m_service.WaitFor(sent.size()));
  EXPECT_EQ(0u, m_link.UnsentBytes());
  EXPECT_TRUE(m_link.IsOpen());
}

// A sender (the UI thread) never waits on a service that reads nothing: past the bytes the link
// may hold, the link is given up and the send refused.
TEST_F(SeatLinkTest, AServiceThatReadsNothingIsGivenUpWithoutWaiting) {
  OpenWithAHello();
  m_service.SetReading(false);
  const Bytes big = MakePackage(0xA012, 0, std::string(30000, 'z').c_str());
  const auto started = std::chrono::steady_clock::now();
  int accepted = 0;
  while (accepted < 2000 && m_link.Send(big.data(), static_cast<DWORD>(big.size()))) ++accepted;
  const auto spent = std::chrono::steady_clock::now() - started;
  EXPECT_LT(accepted, 2000) << "never refused";
  EXPECT_FALSE(m_link.IsOpen());
  EXPECT_EQ(0u, m_link.UnsentBytes());
  // A send used to wait 2 s for room before giving up.
  EXPECT_LT(spent, 1500ms);
  m_service.SetReading(true);
  EXPECT_TRUE(m_service.WaitForSeatClose());
}

// A link whose service leaves it waiting past the answer limit is given up (the seat then
// connects anew); the service here reads everything and answers nothing by itself.
class SeatLinkAnswerTest : public SeatLinkFixture {
 protected:
  SeatLinkAnswerTest() : SeatLinkFixture(300ms) {}
  void SetUp() override {
    m_service.SetAnswering(false);
    SeatLinkFixture::SetUp();
  }
  bool SendHello() {
    const Bytes hello = MakePackage(0xA013, 1, "seat-01");
    return m_link.Send(hello.data(), static_cast<DWORD>(hello.size()));
  }
  bool WaitUntilAnswered() {
    for (int i = 0; i < 1000 && !m_link.IsAnswered(); ++i) std::this_thread::sleep_for(10ms);
    return m_link.IsAnswered();
  }
};

TEST_F(SeatLinkAnswerTest, AServiceThatAcceptsAndNeverAnswersIsGivenUp) {
  ASSERT_TRUE(SendHello());
  EXPECT_FALSE(m_link.IsAnswered());
  EXPECT_TRUE(m_service.WaitForSeatClose());
  EXPECT_FALSE(m_link.IsOpen());
  EXPECT_EQ(1u, m_service.WaitForCommand(0xA013).size());
}

TEST_F(SeatLinkAnswerTest, AServiceThatAnsweredAndFellSilentIsGivenUp) {
  // A package with nothing awaited: no clock runs, the link counts as answered.
  const Bytes settings = MakePackage(0xA020, 0, "{\"arrowtalk\":true}");
  ASSERT_TRUE(m_service.Write(settings));
  ASSERT_TRUE(WaitUntilAnswered());
  ASSERT_TRUE(SendHello());
  EXPECT_TRUE(m_service.WaitForSeatClose());
  EXPECT_FALSE(m_link.IsAnswered());
  EXPECT_EQ(std::vector<Bytes>{settings}, m_inbox.WaitFor(1));
}

TEST_F(SeatLinkAnswerTest, APackageLeftHalfReceivedIsDroppedWithItsLinkAndANewLinkWorks) {
  const Bytes whole = MakePackage(0xA011, 4, "{\"msg_txt\":\"never finished\"}");
  ASSERT_TRUE(m_service.Write(Bytes(whole.begin(), whole.begin() + 50)));
  EXPECT_TRUE(m_service.WaitForSeatClose());
  EXPECT_FALSE(m_link.IsOpen());

  // The rest of the dropped package never joins the next link.
  ExpectANewLinkCarriesAPackage(5);
  EXPECT_TRUE(m_link.IsAnswered());
}

// A link whose connections are socket pairs: the test reads and writes the service's end by hand,
// so a first package stays unacknowledged until the test reads it.
class SeatLinkOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_link.SetRecvCallback(&Inbox::Take, &m_inbox);
    ASSERT_TRUE(m_link.StartLoopRecv());
    ASSERT_EQ(0, m_link.ConnectServer(L"127.0.0.1", 6999));
  }
  void TearDown() override {
    m_link.StopLoopRecv();
    m_link.Close();
    if (m_serviceEnd >= 0) close(m_serviceEnd);
  }
  SOCKET NewPair() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return INVALID_SOCKET;
    if (m_serviceEnd >= 0) close(m_serviceEnd);
    m_serviceEnd = ends[1];
    return static_cast<SOCKET>(ends[0]);
  }
  bool Send(const Bytes& package) { return m_link.Send(package.data(), static_cast<DWORD>(package.size())); }
  // What the service's end has received so far, waiting up to 10 s for the first byte.
  Bytes ServiceReads() {
    pollfd ready{m_serviceEnd, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return {};
    Bytes bytes(65536);
    const ssize_t n = recv(m_serviceEnd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }
  void ExpectTheSettingsWaitForTheHello() {
    ASSERT_TRUE(Send(m_hello));
    EXPECT_EQ(0u, m_link.UnsentBytes());
    ASSERT_TRUE(Send(m_settings));
    EXPECT_EQ(m_settings.size(), m_link.UnsentBytes());
    EXPECT_EQ(m_hello, ServiceReads());
    EXPECT_EQ(m_settings, ServiceReads());
    EXPECT_EQ(0u, m_link.UnsentBytes());
  }

  int m_serviceEnd = -1;
  Inbox m_inbox;
  merix::SocketEx m_link{[this](const wchar_t*, WORD, int) { return NewPair(); }};
  const Bytes m_hello = MakePackage(0xA013, 1, "seat-01");
  const Bytes m_settings = MakePackage(0xA020, 2);
};

TEST_F(SeatLinkOpeningTest, WhatFollowsTheFirstPackageWaitsUntilTheServiceHasIt) {
  ExpectTheSettingsWaitForTheHello();

  // Past the opening nothing waits, read or not.
  ASSERT_TRUE(Send(m_hello));
  ASSERT_TRUE(Send(m_settings));
  EXPECT_EQ(0u, m_link.UnsentBytes());
  EXPECT_TRUE(m_link.IsOpen());

  // A new connection opens anew.
  m_link.Close();
  ASSERT_EQ(0, m_link.ConnectServer(L"127.0.0.1", 6999));
  ExpectTheSettingsWaitForTheHello();
}

TEST_F(SeatLinkOpeningTest, AnAnswerEndsTheWait) {
  ASSERT_TRUE(Send(m_hello));
  ASSERT_TRUE(Send(m_settings));
  EXPECT_EQ(m_settings.size(), m_link.UnsentBytes());
  const Bytes answer = MakePackage(0xA013, 1);
  ASSERT_EQ(static_cast<ssize_t>(answer.size()), write(m_serviceEnd, answer.data(), answer.size()));
  EXPECT_EQ(std::vector<Bytes>{answer}, m_inbox.WaitFor(1));
  Bytes received;
  while (received.size() < m_hello.size() + m_settings.size()) {
    const Bytes more = ServiceReads();
    if (more.empty()) break;
    received.insert(received.end(), more.begin(), more.end());
  }
  EXPECT_EQ(Join(m_hello, m_settings), received);
}

TEST(SeatLinkConnect, SendDuringAConnectionAttemptFailsAtOnce) {
  std::promise<void> attemptStarted, attemptMayEnd;
  std::shared_future<void> mayEnd = attemptMayEnd.get_future().share();
  merix::SocketEx link([&](const wchar_t*, WORD, int) {
    attemptStarted.set_value();
    mayEnd.wait();
    return INVALID_SOCKET;
  });
  auto connecting = std::async(std::launch::async, [&] { return link.ConnectServer(L"127.0.0.9", 6999); });
  attemptStarted.get_future().wait();

  // The UI thread's send must not wait for the attempt.
  const Bytes call = MakePackage(0xA00D, 0, "{}");
  auto sending = std::async(std::launch::async, [&] { return link.Send(call.data(), DWORD(call.size())); });
  const bool returned = sending.wait_for(10s) == std::future_status::ready;
  attemptMayEnd.set_value();
  ASSERT_TRUE(returned);
  EXPECT_FALSE(sending.get());
  EXPECT_EQ(merix::SEAT_LINK_CONNECT_FAILED, connecting.get());
}

TEST(SeatLinkConnect, NoAddressOrNoServiceFails) {
  merix::SocketEx link;
  EXPECT_EQ(merix::SEAT_LINK_CONNECT_FAILED, link.ConnectServer(L"", 6999));
  EXPECT_EQ(merix::SEAT_LINK_CONNECT_FAILED, link.ConnectServer(L"0.0.0.0|", 6999));
  EXPECT_FALSE(link.IsOpen());
  const Bytes hello = MakePackage(0xA013, 0);
  EXPECT_FALSE(link.Send(hello.data(), DWORD(hello.size())));
}

TEST(SeatLinkConnect, SecondAddressIsUsedWhenTheFirstRefuses) {
  FakeVoiceService service("127.0.0.4");
  merix::SocketEx link;
  // Nothing listens on 127.0.0.3 at that port: the attempt moves on to the next address.
  ASSERT_EQ(0, link.ConnectServer(L"127.0.0.3|127.0.0.4", service.Port()));
  EXPECT_EQ(L"127.0.0.4", link.PeerAddress());
}

}  // namespace
