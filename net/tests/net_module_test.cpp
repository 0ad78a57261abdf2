#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <merix/log.h>
#include <merix/netmodule.h>
#include <merix/package_header.h>
#include <merix/testing/temp_home.h>
#include <net/socket_ex.h>
#include <net/package.h>
#include <win/sync.h>
#include <win/thread.h>

#include <net/testing/log_file.h>
#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

namespace {

using loopback::Bytes;

// Answers every package with its command and sequence and the request's body reversed in
// order of bytes; records what it saw.
class RecordingService : public merix::INetCallback {
 public:
  int OnAccept(merix::INetModule* module, SOCKET connection) override {
    std::lock_guard lock(mutex);
    accepted.push_back(connection);
    return 0;
  }
  int OnReceive(merix::INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) override {
    ++inside;
    package in(request, PackageLength(request));
    {
      std::lock_guard lock(mutex);
      sequences[connection].push_back(in.Sequence());
      threads[in.Sequence()] = std::this_thread::get_id();
      handledBefore[in.Sequence()] = received.load();
    }
    if (in.Command() == kBlock) WaitForSingleObject(release, 5000);
    if (in.Command() != kSilent) {
      package out;
      out.Init(reply, in.Command(), in.Sequence());
      const DWORD body = in.Length() - PACKAGE_HEADER_SIZE;
      for (DWORD i = 0; i < body; ++i) out.WriteByte(request[in.Length() - 1 - i]);
    }
    --inside;
    ++received;
    return 0;
  }
  void OnClose(merix::INetModule*, SOCKET connection) override {
    std::lock_guard lock(mutex);
    closed.push_back(connection);
  }
  size_t ClosedCount() {
    std::lock_guard lock(mutex);
    return closed.size();
  }

  static constexpr DWORD kBlock = 0xB10C;
  static constexpr DWORD kSilent = 0x5113;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex mutex;
  std::vector<SOCKET> accepted, closed;
  std::map<SOCKET, std::vector<DWORD>> sequences;
  // By sequence, of the last package with it: where it was handled and how many packages before it.
  std::map<DWORD, std::thread::id> threads;
  std::map<DWORD, int> handledBefore;
  std::atomic<int> inside{0}, received{0};
  ~RecordingService() override { CloseHandle(release); }
};

class NetModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanesev");
    ASSERT_TRUE(AfxCreateINetModule(&module));
    module->SetCallback(&service);
    ASSERT_EQ(module->Start(0, loopback::Loopback()), 0);
    port = module->GetListenPort();
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    SetEvent(service.release);
    module->Release();
    AfxLogClose(&log);
  }
  void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) Sleep(10);
    ASSERT_TRUE(done());
  }
  std::string LogText() { return ReadLogFile(home, "tolvanesev"); }
  // The module's identifier of a client's connection, the first the service saw, after one exchange.
  SOCKET IdAfterOneExchange(loopback::TcpPeer& client) {
    client.Exchange(loopback::MakePackage(1, 0));
    std::lock_guard lock(service.mutex);
    return service.accepted.empty() ? SOCKET(-1) : service.accepted.front();
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  RecordingService service;
  merix::INetModule* module = nullptr;
  WORD port = 0;
};

TEST_F(NetModuleTest, ThousandsOfPackagesFromManyClientsAreAnswered) {
  constexpr int kClients = 8, kEach = 400;
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      SocketEx sock;
      if (sock.ConnectServer(L"127.0.0.1", port) != 0) return;
      for (int i = 0; i < kEach; ++i) {
        const Bytes request = loopback::MakePackage(0xA013, c * 100000 + i, L"seat-" + std::to_wstring(i));
        std::unique_ptr<BYTE[]> reply;
        DWORD length = 0;
        if (!sock.ExeCmd2(DWORD(request.size()), request.data(), reply, length)) return;
        package answer(reply.get(), length);
        const bool same = length == request.size() && answer.Command() == 0xA013u &&
                          answer.Sequence() == DWORD(c * 100000 + i) &&
                          std::equal(request.begin() + 40, request.end(), std::reverse_iterator(reply.get() + length));
        if (same) ++good;
      }
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(good.load(), kClients * kEach);
}

TEST_F(NetModuleTest, AHeaderArrivingInSevenBytePiecesIsAssembled) {
  loopback::TcpPeer client("127.0.0.1", port);
  ASSERT_TRUE(client.connected());
  const Bytes request = loopback::MakePackage(0xA00D, 5, L"呼叫网管");
  for (size_t at = 0; at < request.size(); at += 7) {
    client.Send(Bytes(request.begin() + at, request.begin() + std::min(at + 7, request.size())));
    Sleep(2);
  }
  const Bytes reply = client.Receive();
  ASSERT_EQ(reply.size(), request.size());
  EXPECT_EQ(package(const_cast<BYTE*>(reply.data()), DWORD(reply.size())).Sequence(), 5u);
  EXPECT_EQ(service.received.load(), 1);
}

TEST_F(NetModuleTest, BadPackagesCloseOnlyTheirConnection) {
  loopback::TcpPeer good("127.0.0.1", port);
  const Bytes request = loopback::MakePackage(1, 1);
  ASSERT_TRUE(good.Send(request));
  ASSERT_EQ(good.Receive().size(), 40u);

  const struct {
    const char* name;
    Bytes header;
    const char* logged;
  } cases[] = {
      {"wrong magic", loopback::RawHeader(0x12345678, 40), "wrong magic"},
      {"too short", loopback::RawHeader(PACKAGE_MAGIC, 39), "length below the header"},
      {"oversize", loopback::RawHeader(PACKAGE_MAGIC, 0x7FFFFFFF), "length above the limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loopback::TcpPeer bad("127.0.0.1", port);
    ASSERT_TRUE(bad.Send(c.header));
    EXPECT_TRUE(bad.PeerClosed());
    EXPECT_NE(LogText().find(c.logged), std::string::npos);
  }
  ASSERT_TRUE(good.Send(request));
  EXPECT_EQ(good.Receive().size(), 40u);
  WaitUntil([&] { return service.ClosedCount() == 3; });
}

// Nothing after a bad package is read, the replies to what came before it still go, and the
// connection lingers a second before it closes: a crowd that reconnects the moment it is closed
// waits that second in places of its own, not in the kernel's queue ahead of a booting seat.
TEST_F(NetModuleTest, ABadPackageEndsTheReadingAndItsConnectionClosesASecondLater) {
  loopback::TcpPeer client("127.0.0.1", port);
  Bytes bytes = loopback::MakePackage(1, 1);
  for (const Bytes& more : {loopback::RawHeader(0x12345678, 40), loopback::MakePackage(1, 2)})
    bytes.insert(bytes.end(), more.begin(), more.end());
  ASSERT_TRUE(client.Send(bytes));
  const Bytes reply = client.Receive();
  ASSERT_EQ(reply.size(), 40u);
  EXPECT_EQ(package(const_cast<BYTE*>(reply.data()), DWORD(reply.size())).Sequence(), 1u);
  pollfd lingering{client.fd(), POLLIN, 0};
  EXPECT_EQ(poll(&lingering, 1, 200), 0) << "closed at once";
  EXPECT_TRUE(client.PeerClosed());
  WaitUntil([&] { return service.ClosedCount() == 1; });
  EXPECT_EQ(service.received.load(), 1);
}

// The module's listening sockets share the port among themselves only: a port another socket
// listens on is refused, as a single socket's would be.
TEST_F(NetModuleTest, APortAnotherSocketListensOnIsRefused) {
  const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback::Address("127.0.0.1", 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(other, 4), 0);
  ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const struct {
    const char* whose;
    WORD port;
  } cases[] = {{"another program's", ntohs(address.sin_port)}, {"another module's", port}};
  for (const auto& c : cases) {
    RecordingService otherService;
    merix::INetModule* second = nullptr;
    ASSERT_TRUE(AfxCreateINetModule(&second));
    second->SetCallback(&otherService);
    EXPECT_EQ(second->Start(c.port, loopback::Loopback()), EADDRINUSE) << c.whose;
    second->Release();
  }
  close(other);
}

TEST_F(NetModuleTest, OneConnectionsPackagesAreHandledInOrder) {
  loopback::TcpPeer client("127.0.0.1", port);
  Bytes burst;
  for (DWORD i = 0; i < 200; ++i) {
    const Bytes p = loopback::MakePackage(2, i, std::wstring(i % 7, L'x'));
    burst.insert(burst.end(), p.begin(), p.end());
  }
  ASSERT_TRUE(client.Send(burst));
  for (DWORD i = 0; i < 200; ++i) {
    const Bytes reply = client.Receive();
    ASSERT_GE(reply.size(), 40u);
    EXPECT_EQ(package(const_cast<BYTE*>(reply.data()), DWORD(reply.size())).Sequence(), i);
  }
  std::lock_guard lock(service.mutex);
  ASSERT_EQ(service.sequences.size(), 1u);
  const auto& seen = service.sequences.begin()->second;
  for (DWORD i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(NetModuleTest, ABusyConnectionDoesNotHoldUpOthers) {
  loopback::TcpPeer slow("127.0.0.1", port);
  ASSERT_TRUE(slow.Send(loopback::MakePackage(RecordingService::kBlock, 1)));
  WaitUntil([&] { return service.inside.load() == 1; });
  // Connections share a loop while it has time to spare; one held in a callback for some
  // milliseconds takes no more from other addresses.
  Sleep(20);
  loopback::TcpPeer quick("127.0.0.2", port);
  ASSERT_TRUE(quick.Send(loopback::MakePackage(3, 2)));
  EXPECT_EQ(quick.Receive().size(), 40u);
  SetEvent(service.release);
  EXPECT_EQ(slow.Receive().size(), 40u);
}

// One address keeps at most one of the module's threads busy: its connections join the loop of
// the ones it holds, even while a callback holds that loop.
TEST_F(NetModuleTest, TheConnectionsOfOneAddressShareOneThread) {
  loopback::TcpPeer slow("127.0.0.7", port);
  ASSERT_TRUE(slow.Send(loopback::MakePackage(RecordingService::kBlock, 1)));
  WaitUntil([&] { return service.inside.load() == 1; });
  Sleep(20);
  loopback::TcpPeer sameAddress("127.0.0.7", port), other("127.0.0.8", port);
  ASSERT_TRUE(sameAddress.Send(loopback::MakePackage(3, 2)));
  EXPECT_EQ(other.Exchange(loopback::MakePackage(3, 3)).size(), 40u);
  SetEvent(service.release);
  EXPECT_EQ(slow.Receive().size(), 40u);
  EXPECT_EQ(sameAddress.Receive().size(), 40u);
  std::lock_guard lock(service.mutex);
  ASSERT_EQ(service.threads.size(), 3u);
  const std::thread::id slowThread = service.threads.at(1), otherThread = service.threads.at(3);
  EXPECT_EQ(service.threads.at(2), slowThread);
  EXPECT_NE(otherThread, slowThread);
}

// A peer that has sent more than its loop handles at once has its turns like every other
// connection of the loop: a neighbour is answered long before the flood is through.
TEST_F(NetModuleTest, AFloodingConnectionTakesTurnsWithTheOthersOfItsLoop) {
  loopback::TcpPeer flooder("127.0.0.9", port), neighbour("127.0.0.9", port), blocker("127.0.0.9", port);
  ASSERT_EQ(flooder.Exchange(loopback::MakePackage(3, 5)).size(), 40u);
  ASSERT_EQ(neighbour.Exchange(loopback::MakePackage(3, 6)).size(), 40u);
  ASSERT_TRUE(blocker.Send(loopback::MakePackage(RecordingService::kBlock, 1)));
  WaitUntil([&] { return service.inside.load() == 1; });
  // While their loop is held, the flood fills the socket's buffers, the flooder's own as large as
  // the kernel lets it be: the flood is first in line.
  const int floodBuffer = 1 << 20;
  setsockopt(flooder.fd(), SOL_SOCKET, SO_SNDBUF, &floodBuffer, sizeof floodBuffer);
  const Bytes silent = loopback::MakePackage(RecordingService::kSilent, 2);
  size_t sent = 0;
  for (ssize_t count; (count = send(flooder.fd(), silent.data() + sent % silent.size(),
                                    silent.size() - sent % silent.size(), MSG_DONTWAIT)) > 0;)
    sent += static_cast<size_t>(count);
  const int flood = static_cast<int>((sent + silent.size() - 1) / silent.size());
  ASSERT_GT(flood, 2'000) << "the buffers held too little to show a flood";
  ASSERT_TRUE(neighbour.Send(loopback::MakePackage(3, 7)));
  SetEvent(service.release);
  const Bytes rest(silent.begin() + static_cast<std::ptrdiff_t>(sent % silent.size()), silent.end());
  std::thread finish([&] {
    if (sent % silent.size() != 0) flooder.Send(rest);
  });
  EXPECT_EQ(neighbour.Receive().size(), 40u);
  finish.join();
  WaitUntil([&] { return service.received.load() == flood + 4; });
  // A turn handles about a hundred such packages.
  std::lock_guard lock(service.mutex);
  EXPECT_LT(service.handledBefore.at(7), 500);
}

TEST_F(NetModuleTest, ACallbackThatWritesNoReplySendsNothing) {
  loopback::TcpPeer client("127.0.0.1", port);
  ASSERT_TRUE(client.Send(loopback::MakePackage(RecordingService::kSilent, 1)));
  ASSERT_TRUE(client.Send(loopback::MakePackage(4, 2)));
  const Bytes reply = client.Receive();
  ASSERT_EQ(reply.size(), 40u);
  EXPECT_EQ(package(const_cast<BYTE*>(reply.data()), 40).Sequence(), 2u);
}

TEST_F(NetModuleTest, ConnectionIdsAreNeverReusedAndNameThePeer) {
  std::set<SOCKET> ids;
  for (int i = 0; i < 30; ++i) {
    loopback::TcpPeer client("127.0.0.1", port);
    ASSERT_TRUE(client.Send(loopback::MakePackage(1, i)));
    client.Receive();
  }
  WaitUntil([&] { return service.ClosedCount() == 30; });
  std::lock_guard lock(service.mutex);
  ids.insert(service.accepted.begin(), service.accepted.end());
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_EQ(std::set<SOCKET>(service.closed.begin(), service.closed.end()), ids);  // OnClose once each
}

TEST_F(NetModuleTest, ConnInfoGivesTheIdAsSocketAndThePeersAddress) {
  loopback::TcpPeer client("127.0.0.1", port);
  ASSERT_TRUE(client.Send(loopback::MakePackage(1, 1)));
  client.Receive();
  SOCKET id;
  {
    std::lock_guard lock(service.mutex);
    id = service.accepted.at(0);
  }
  SOCKET socket = -1;
  DWORD ip = 0;
  ASSERT_TRUE(module->GetConnInfo(id, &socket, &ip));
  EXPECT_EQ(socket, id);
  EXPECT_EQ(ip, loopback::Loopback());
  EXPECT_FALSE(module->GetConnInfo(id + 1000, &socket, &ip));
}

TEST_F(NetModuleTest, SendAndCloseWorkFromAnyThreadAndKeepOrder) {
  loopback::TcpPeer client("127.0.0.1", port);
  const SOCKET id = IdAfterOneExchange(client);
  std::thread pusher([&] {
    for (DWORD i = 1; i <= 50; ++i) {
      const Bytes push = loopback::MakePackage(0xA011, i);
      module->Send(id, push.data(), DWORD(push.size()));
    }
    module->Close(id);
  });
  pusher.join();
  for (DWORD i = 1; i <= 50; ++i) {
    const Bytes got = client.Receive();
    ASSERT_EQ(got.size(), 40u);
    EXPECT_EQ(package(const_cast<BYTE*>(got.data()), 40).Sequence(), i);
  }
  EXPECT_TRUE(client.PeerClosed());
  WaitUntil([&] { return service.ClosedCount() == 1; });
  // The module forgets the connection just after its OnClose returns.
  WaitUntil([&] { return !module->Close(id); });
  EXPECT_FALSE(module->Send(id, "x", 1));
  EXPECT_FALSE(module->Close(id));
}

// The last request and the end of the peer's sending arrive together while the connection's thread
// is busy: the module still answers the request and then sees the end.
TEST_F(NetModuleTest, APeerThatStopsSendingAfterItsLastRequestIsAnsweredAndClosed) {
  loopback::TcpPeer client("127.0.0.1", port);
  ASSERT_TRUE(client.Send(loopback::MakePackage(RecordingService::kBlock, 1)));
  WaitUntil([&] { return service.inside.load() == 1; });
  ASSERT_TRUE(client.Send(loopback::MakePackage(2, 2)));
  ASSERT_EQ(shutdown(client.fd(), SHUT_WR), 0);
  SetEvent(service.release);
  EXPECT_EQ(client.Receive().size(), 40u);
  EXPECT_EQ(client.Receive().size(), 40u);
  WaitUntil([&] { return service.ClosedCount() == 1; });
  EXPECT_TRUE(client.PeerClosed());
}

// Replies to one read's packages go out together; those beyond what the socket takes queue, and the
// replies to later packages queue behind them.
TEST_F(NetModuleTest, RepliesBeyondWhatTheSocketTakesGoOutInOrderOnceThePeerReads) {
  loopback::TcpPeer client("127.0.0.1", port);
  Bytes burst;
  std::vector<size_t> lengths;  // a reply is as long as its request
  constexpr DWORD kPackages = 2000;
  for (DWORD i = 0; i < kPackages; ++i) {
    const Bytes p = loopback::MakePackage(2, i, std::wstring(1000 + i % 3, wchar_t(L'a' + i % 26)));
    burst.insert(burst.end(), p.begin(), p.end());
    lengths.push_back(p.size());
  }
  // Some 4 MB of replies: the module reads no further while they wait, so the rest of the burst
  // goes out beside the reading.
  bool sent = false;
  std::jthread sending([&] { sent = client.Send(burst); });
  Sleep(50);
  for (DWORD i = 0; i < kPackages; ++i) {
    const Bytes reply = client.Receive();
    ASSERT_EQ(reply.size(), lengths[i]) << "reply " << i;
    EXPECT_EQ(package(const_cast<BYTE*>(reply.data()), DWORD(reply.size())).Sequence(), i);
  }
  sending.join();
  EXPECT_TRUE(sent);
}

// More than the socket takes at once waits for the peer to read, then goes out whole and in order.
TEST_F(NetModuleTest, BytesBeyondWhatTheSocketTakesGoOutOnceThePeerReads) {
  loopback::TcpPeer client("127.0.0.1", port);
  const SOCKET id = IdAfterOneExchange(client);
  Bytes big(8 * 1024 * 1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7 + i / 4093);
  ASSERT_TRUE(module->Send(id, big.data(), DWORD(big.size())));
  ASSERT_TRUE(client.Send(loopback::MakePackage(3, 9)));  // its reply queues behind the bytes
  Sleep(50);                                              // the peer reads late; correctness does not hang on it
  const Bytes got = client.ReceiveBytes(big.size());
  ASSERT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
  const Bytes reply = client.Receive();
  ASSERT_EQ(reply.size(), 40u);
  EXPECT_EQ(package(const_cast<BYTE*>(reply.data()), 40).Sequence(), 9u);
}

TEST_F(NetModuleTest, StopWaitsForRunningCallbacksAndClosesEveryConnection) {
  loopback::TcpPeer busy("127.0.0.1", port), idle("127.0.0.1", port);
  ASSERT_TRUE(idle.Send(loopback::MakePackage(1, 1)));
  idle.Receive();
  ASSERT_TRUE(busy.Send(loopback::MakePackage(RecordingService::kBlock, 1)));
  WaitUntil([&] { return service.inside.load() == 1; });
  std::thread releaser([&] {
    Sleep(100);
    SetEvent(service.release);
  });
  module->Stop();
  EXPECT_EQ(service.inside.load(), 0);
  EXPECT_EQ(service.ClosedCount(), 2u);
  EXPECT_EQ(module->GetListenPort(), 0);
  releaser.join();
  EXPECT_TRUE(idle.PeerClosed());
  loopback::TcpPeer late("127.0.0.1", port);
  EXPECT_FALSE(late.connected());
}

// Peers that only open and close (a storm of them is cheap to make) cost the service nothing; one
// that speaks after a pause is served as any other.
TEST_F(NetModuleTest, PeersThatLeaveWithoutSayingAnythingNeverReachTheService) {
  for (int i = 0; i < 20; ++i) loopback::TcpPeer("127.0.0.1", port);
  loopback::TcpPeer late("127.0.0.1", port);
  Sleep(50);
  ASSERT_TRUE(late.Send(loopback::MakePackage(1, 7)));
  EXPECT_EQ(late.Receive().size(), 40u);
  std::lock_guard lock(service.mutex);
  EXPECT_EQ(service.accepted.size(), 1u);
  EXPECT_TRUE(service.closed.empty());
}

TEST_F(NetModuleTest, StopEndsConnectionsThatHaveNotSpokenYet) {
  loopback::TcpPeer silent("127.0.0.1", port);
  Sleep(50);
  module->Stop();
  EXPECT_TRUE(silent.PeerClosed());
  EXPECT_EQ(service.ClosedCount(), 0u);
}

TEST_F(NetModuleTest, StartsAgainAfterStopWithFreshIds) {
  loopback::TcpPeer first("127.0.0.1", port);
  first.Send(loopback::MakePackage(1, 1));
  first.Receive();
  module->Stop();
  ASSERT_EQ(module->Start(0, loopback::Loopback()), 0);
  loopback::TcpPeer second("127.0.0.1", module->GetListenPort());
  second.Send(loopback::MakePackage(1, 2));
  EXPECT_EQ(second.Receive().size(), 40u);
  std::lock_guard lock(service.mutex);
  ASSERT_EQ(service.accepted.size(), 2u);
  EXPECT_NE(service.accepted[0], service.accepted[1]);
}

TEST_F(NetModuleTest, ABusyPortFailsToStart) {
  merix::INetModule* other = nullptr;
  ASSERT_TRUE(AfxCreateINetModule(&other));
  RecordingService otherService;
  other->SetCallback(&otherService);
  EXPECT_NE(other->Start(port, loopback::Loopback()), 0);
  other->Release();
}

}  // namespace
