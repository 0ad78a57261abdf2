/*
 * Runs the client socket against small servers on the loopback interface. It covers choosing an
 * address from a list, exchanging a request for a reply, refusing malformed replies, and giving up
 * when a stop signal is raised. The stop and queue tests use a second thread that waits until the
 * peer sees the attempt or request and then acts, so the signal arrives during the wait under test
 * and not before it. Those threads are joined before the variables they set are read.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <net/socket_ex.h>
#include <net/stop_signal.h>
#include <net/package.h>
#include <win/thread.h>

#include <net/testing/black_hole_port.h>
#include <net/testing/log_file.h>
#include <net/testing/one_shot_server.h>
#include <net/testing/packages.h>
#include <net/testing/recording_peer.h>
#include <net/testing/run_within.h>
#include <net/testing/sockets.h>

namespace {

using loopback::Bytes;

// Zero addresses and the empty piece after a trailing bar are dropped. Text that is no address is
// kept as 0xFFFFFFFF, so a list can hold entries that cannot be connected to.
TEST(ParseIpList, SplitsAtBarsAndDropsZeroes) {
  const struct {
    const wchar_t* text;
    std::vector<DWORD> expected;
  } cases[] = {
      {L"10.0.0.5|10.0.0.6", {loopback::Loopback("10.0.0.5"), loopback::Loopback("10.0.0.6")}},
      {L"0.0.0.0|127.0.0.1", {loopback::Loopback()}},
      {L"127.0.0.1|", {loopback::Loopback()}},
      {L"127.0.0.1", {loopback::Loopback()}},
      {L"server|127.0.0.1", {0xFFFFFFFFu, loopback::Loopback()}},
      {L"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SocketEx::ParseIpList(c.text), c.expected) << c.text;
}

class SocketExTest : public testing::Test {
 protected:
  void SetUp() override { log = AfxLogOpen(L"tolvanesev"); }
  void TearDown() override { AfxLogClose(&log); }
  std::string LogText() { return ReadLogFile(home, "tolvanesev"); }

  // One exchange with a fake server that answers the request with the given bytes.
  bool Exchange(const Bytes& answer, std::unique_ptr<BYTE[]>& reply, DWORD& length, size_t piece = 0) {
    loopback::OneShotServer server([&](int fd) {
      Bytes request(40);
      // Waits for 40 bytes of the request before answering, so the reply cannot overtake it.
      recv(fd, request.data(), 40, MSG_WAITALL);
      if (piece == 0) {
        loopback::SendAll(fd, answer);
      } else {
        for (size_t at = 0; at < answer.size(); at += piece) {
          loopback::SendAll(fd, Bytes(answer.begin() + at, answer.begin() + std::min(at + piece, answer.size())));
          // The pause lets the pieces arrive separately, so the receiver has to cope with short
          // reads.
          usleep(1000);
        }
      }
    });
    EXPECT_EQ(sock.ConnectServer(L"127.0.0.1", server.port()), 0);
    const Bytes request = loopback::MakePackage(258, 3);
    const bool ok = sock.ExeCmd2(DWORD(request.size()), request.data(), reply, length);
    sock.Close();
    return ok;
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  SocketEx sock;
};

TEST_F(SocketExTest, ConnectSkipsARefusedAddressAndTakesTheNext) {
  loopback::OneShotServer server([](int) {});
  const std::wstring list = L"127.0.0.2|0.0.0.0|127.0.0.1";
  EXPECT_EQ(sock.ConnectServer(list.c_str(), server.port()), 0);
  EXPECT_TRUE(sock.IsOpen());
  sock.Close();
  EXPECT_FALSE(sock.IsOpen());
}

TEST_F(SocketExTest, NoReachableAddressGives10060) {
  const loopback::RefusingPort refusing;
  const WORD unused = refusing.Port();
  EXPECT_EQ(sock.ConnectServer(L"127.0.0.1", unused), 10060);
  EXPECT_FALSE(sock.IsOpen());
  // An empty list gives the same code as an address that cannot be reached.
  EXPECT_EQ(sock.ConnectServer(L"", unused), 10060);
}

TEST_F(SocketExTest, RepliesAreReceivedWhole) {
  // With 7-byte pieces the sixth piece covers bytes 35 to 41 and so spans the end of the 40-byte
  // header. 100000 bytes is more than the standard 65536-byte buffer holds.
  const struct {
    const char* name;
    DWORD length;
    size_t piece;
  } cases[] = {{"header only", 40, 0}, {"header in 7-byte pieces", 76, 7}, {"grown to 100000 bytes", 100000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The length in the header counts the header itself, so the answer is padded up to that total.
    Bytes answer = loopback::RawHeader(PACKAGE_MAGIC, c.length);
    answer.resize(c.length, 0x5A);
    std::unique_ptr<BYTE[]> reply;
    DWORD length = 0;
    ASSERT_TRUE(Exchange(answer, reply, length, c.piece));
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(0, std::memcmp(reply.get(), answer.data(), c.length));
  }
}

// A length of 12 is less than the header alone, and 20 bytes end in the middle of a header. A
// claim of nearly 4 GB must be turned down without waiting for the data. In each case the caller
// gets no reply buffer.
TEST_F(SocketExTest, BrokenRepliesFailCloseTheSocketAndAreLogged) {
  const struct {
    const char* name;
    Bytes answer;
    const char* logged;
  } cases[] = {
      {"wrong magic", loopback::RawHeader(0x11111111, 40), "SocketEx::recvpackage2 :recv fail 123."},
      {"length below the header", loopback::RawHeader(PACKAGE_MAGIC, 12), "SocketEx::recvpackage2 :recv fail 123."},
      {"peer closes after 20 bytes", Bytes(20, 0x67), "SocketEx::recvpackage2 :recv fail.\n"},
      {"claims more than any reply may", loopback::RawHeader(PACKAGE_MAGIC, 0xFFFFFFF0u),
       "SocketEx::recvpackage2 :new tmp buffer fail."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BYTE[]> reply;
    DWORD length = 0;
    EXPECT_FALSE(Exchange(c.answer, reply, length));
    EXPECT_EQ(reply, nullptr);
    EXPECT_FALSE(sock.IsOpen());
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
  }
}

TEST_F(SocketExTest, ExchangeOnAClosedSocketFailsUntilReconnected) {
  const Bytes request = loopback::MakePackage(257, 0);
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  EXPECT_FALSE(sock.ExeCmd2(DWORD(request.size()), request.data(), reply, length));
  EXPECT_FALSE(sock.Send(DWORD(request.size()), request.data()));
}

TEST_F(SocketExTest, SendingToAClosedPeerFailsWithoutSignal) {
  loopback::OneShotServer server([](int fd) {});  // accepts and closes at once
  ASSERT_EQ(sock.ConnectServer(L"127.0.0.1", server.port()), 0);
  // Gives the peer's close time to arrive before the first send.
  Sleep(50);
  const Bytes big(1 << 20, 1);
  bool sent = true;
  // The first sends may succeed because the system merely buffers the data; the failure shows once
  // the peer's reset is noticed. A send that raised SIGPIPE would end the whole test program here.
  for (int i = 0; i < 8 && sent; ++i) sent = sock.Send(DWORD(big.size()), big.data());
  EXPECT_FALSE(sent);
  EXPECT_FALSE(sock.IsOpen());
}

}  // namespace

namespace {

// A stop raised while the socket waits for a peer that does not answer ends the wait at once;
// the two addresses would otherwise cost three seconds each.
TEST(SocketExStop, EndsAConnectionAttemptUnderWay) {
  loopback::BlackHolePort hole;
  StopSignal stop;
  // The socket watches the stop signal's descriptor while it waits, next to its own connection.
  SocketEx sock(SOCKETEX_DEFAULT_RECEIVE, stop.Fd());
  bool attempted = false;
  std::thread stopper([&] {
    attempted = hole.WaitForAttempt();
    stop.Raise();
  });
  // Two addresses at three seconds each would take six, so finishing within two shows that the
  // stop ended the attempt and the second address was not waited for.
  loopback::RunWithin(std::chrono::seconds(2), "a stopped connection attempt", [&] {
    EXPECT_EQ(sock.ConnectServer(L"127.0.0.1|127.0.0.1", hole.Port()), SOCKETEX_CONNECT_FAILED);
  });
  stopper.join();
  EXPECT_TRUE(attempted);
  EXPECT_EQ(sock.ConnectServer(L"127.0.0.1", hole.Port()), SOCKETEX_CONNECT_FAILED);  // stays stopped
  // The signal stays raised until it is reset; after that the same socket object can connect
  // again.
  stop.Reset();
  loopback::RecordingPeer peer;
  EXPECT_EQ(sock.ConnectServer(L"127.0.0.1", peer.Port()), 0);
}

// A full queue drops an opening segment, which the system would send again only after a second:
// new attempts take the place that comes free meanwhile, and the one connected is all that stays.
TEST(SocketExFullQueue, NewAttemptsStartWhileTheQueueStaysFull) {
  loopback::BlackHolePort full;
  StopSignal stop;
  bool attempted = false;
  std::thread watcher([&] {
    // The stop comes after three attempts were seen, so Connect must have opened more than one
    // without any being answered.
    attempted = full.WaitForAttempts(3);
    stop.Raise();
  });
  EXPECT_EQ(SocketEx::Connect(L"127.0.0.1", full.Port(), 0, stop.Fd()), INVALID_SOCKET);
  watcher.join();
  EXPECT_TRUE(attempted) << "one attempt waited for the system's resend";
  // Connect has to close the attempts it gave up, or they would go on occupying the server's
  // queue.
  EXPECT_EQ(full.Attempts(), 0) << "attempts left behind";
}

// A queue that stays full for long: the attempts go on, each a new opening segment, yet no more than
// four of one connect may reach the server at once, which a booting seat's address is allowed. The
// first stays under way: a server far away may answer it later than the others live.
TEST(SocketExFullQueue, AttemptsGoOnWithAtMostFourUnderWay) {
  loopback::BlackHolePort full;
  StopSignal stop;
  loopback::BlackHolePort::AttemptsSeen seen{};
  std::thread watcher([&] {
    seen = full.WatchAttempts(8);
    stop.Raise();
  });
  EXPECT_EQ(SocketEx::Connect(L"127.0.0.1", full.Port(), 0, stop.Fd()), INVALID_SOCKET);
  watcher.join();
  // Eight distinct attempts with at most four at once means that later ones are closed and
  // replaced, while the first is left waiting.
  EXPECT_GE(seen.distinct, 8) << "the attempts stopped while the queue stayed full";
  EXPECT_LE(seen.mostAtOnce, 4);
  EXPECT_TRUE(seen.firstStayed) << "the first attempt was given up";
  EXPECT_EQ(full.Attempts(), 0) << "attempts left behind";
}

TEST(SocketExFullQueue, TheFirstAttemptThroughIsKeptAndTheOthersGo) {
  loopback::BlackHolePort full;
  std::thread opener([&] {
    // With two attempts under way before the queue opens, there is at least one loser to clean up.
    full.WaitForAttempts(2);
    full.Open();
  });
  const SOCKET link = SocketEx::Connect(L"127.0.0.1", full.Port());
  opener.join();
  ASSERT_NE(link, INVALID_SOCKET);
  EXPECT_EQ(full.Attempts(), 0) << "attempts left behind";
  // A link left non-blocking would make later sends and receives return early instead of waiting.
  EXPECT_EQ(fcntl(link, F_GETFL) & O_NONBLOCK, 0) << "the link kept blocks, as every link this gives";
  EXPECT_EQ(send(link, "x", 1, MSG_NOSIGNAL), 1);
  // Connect hands the socket over, so closing it is the caller's task.
  close(link);
}

TEST(SocketExStop, EndsAWaitForAReply) {
  loopback::RecordingPeer peer;
  // The peer takes the request but holds back its answer, which keeps the client waiting.
  peer.HoldRequests();
  StopSignal stop;
  SocketEx sock(SOCKETEX_DEFAULT_RECEIVE, stop.Fd());
  ASSERT_EQ(sock.ConnectServer(L"127.0.0.1", peer.Port()), 0);
  std::thread stopper([&] {
    // Raising the stop after the request has arrived places it in the wait for the reply, not in
    // the send.
    peer.WaitFor(1);
    stop.Raise();
  });
  loopback::RunWithin(std::chrono::seconds(2), "a stopped wait for a reply", [&] {
    const Bytes request = loopback::MakePackage(258, 3);
    std::unique_ptr<BYTE[]> reply;
    DWORD length = 0;
    EXPECT_FALSE(sock.ExeCmd2(DWORD(request.size()), request.data(), reply, length));
  });
  stopper.join();
  // The connection is closed as well: a late answer left on it could be taken for the reply to the
  // next request.
  EXPECT_FALSE(sock.IsOpen());
}

}  // namespace
