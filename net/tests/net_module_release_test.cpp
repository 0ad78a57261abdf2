// What the server module gives back and keeps small: a closed connection's memory goes at once,
// identifiers never repeat, and the kernel keeps little for each accepted socket but a few that
// receive long packages.
#include <linux/socket.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <merix/config.h>
#include <merix/netmodule.h>
#include <merix/package_header.h>
#include <merix/testing/temp_home.h>
#include <net/package.h>
#include <win/thread.h>

#include <net/testing/accepted_socket.h>
#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

#include "net_server.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOLVANE_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef TOLVANE_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

using loopback::Bytes;

// The bytes the process's heap has handed out and not had back.
size_t HeapInUse() {
#ifdef TOLVANE_HEAP_FROM_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
#endif
}

constexpr DWORD kLongReply = 2;  // answered with a reply of most of a package's room

// Answers every package with an empty reply of its command, but kLongReply; keeps the identifiers
// it meets.
class IdService : public merix::INetCallback {
 public:
  int OnAccept(merix::INetModule*, SOCKET connection) override {
    std::lock_guard lock(mutex);
    accepted.push_back(connection);
    return 0;
  }
  int OnReceive(merix::INetModule*, SOCKET, BYTE* request, BYTE* reply) override {
    package in(request, PackageLength(request));
    package out;
    out.Init(reply, in.Command(), in.Sequence());
    if (in.Command() == kLongReply) {
      const std::vector<BYTE> filler(PACKAGE_BUFFER_SIZE - 1024, 0x5A);
      out.WriteBytes(filler.data(), static_cast<DWORD>(filler.size()));
    }
    return 0;
  }
  void OnClose(merix::INetModule*, SOCKET connection) override {
    std::lock_guard lock(mutex);
    closed.push_back(connection);
  }
  size_t Closed() {
    std::lock_guard lock(mutex);
    return closed.size();
  }

  std::mutex mutex;
  std::vector<SOCKET> accepted, closed;
};

class NetModuleReleaseTest : public testing::Test {
 protected:
  void SetUp() override {
    AfxSetConfigString(L"config", L"maxconnections", L"10000");
    AfxSetConfigString(L"config", L"maxconnectionsperip", L"10000");
  }
  void Start(merix::INetModule& module) {
    module.SetCallback(&service);
    ASSERT_EQ(module.Start(0, loopback::Loopback()), 0);
    port = module.GetListenPort();
  }
  void WaitForClosed(size_t count) {
    for (int i = 0; i < 1000 && service.Closed() < count; ++i) Sleep(10);
    ASSERT_EQ(service.Closed(), count);
  }
  // Peers that each begin a package of the largest length, send a little of it and leave at once.
  void LeaveBegunPackages(int count) {
    Bytes begun = loopback::RawHeader(PACKAGE_MAGIC, PACKAGE_MAX_LENGTH);
    begun.resize(begun.size() + 100, 0x5A);
    constexpr int kAtOnce = 200;
    for (int done = 0; done < count; done += kAtOnce) {
      std::vector<std::unique_ptr<loopback::TcpPeer>> peers;
      for (int i = done; i < std::min(count, done + kAtOnce); ++i) {
        peers.push_back(std::make_unique<loopback::TcpPeer>("127.0.0.1", port));
        ASSERT_TRUE(peers.back()->Send(begun));
      }
    }
  }
  Bytes Exchange(loopback::TcpPeer& peer, DWORD sequence) { return peer.Exchange(loopback::MakePackage(1, sequence)); }

  merix_testing::TempHome home;
  IdService service;
  WORD port = 0;
};

// A connection closed with a package begun leaves nothing behind, its time-out's timer included,
// long before the time-out would have run out.
TEST_F(NetModuleReleaseTest, AClosedConnectionsMemoryGoesAtOnce) {
  merix_internal::NetServer module;
  Start(module);
  LeaveBegunPackages(200);  // the threads' own buffers and the tables' room are made
  WaitForClosed(200);
  Sleep(100);
  const size_t before = HeapInUse();
  constexpr int kPeers = 2000;
  LeaveBegunPackages(kPeers);
  WaitForClosed(200 + kPeers);
  size_t held = HeapInUse() - std::min(HeapInUse(), before);
  for (int i = 0; i < 200 && held >= 256 * 1024; ++i) {
    Sleep(10);  // the loops' batches end
    held = HeapInUse() - std::min(HeapInUse(), before);
  }
  EXPECT_LT(held, 256 * 1024u) << "held after " << kPeers << " connections closed";
}

// Identifiers count up to the end of their range and round to 1, never to one a connection holds.
TEST_F(NetModuleReleaseTest, IdentifiersDoNotRepeatAcrossTheTurnOfTheCount) {
  constexpr SOCKET kLast = std::numeric_limits<SOCKET>::max();
  merix_internal::NetServer module(kLast - 2);
  Start(module);
  loopback::TcpPeer kept("127.0.0.1", port);
  ASSERT_EQ(Exchange(kept, 1).size(), PACKAGE_HEADER_SIZE);
  for (DWORD i = 0; i < 4; ++i) {
    loopback::TcpPeer passing("127.0.0.1", port);
    ASSERT_EQ(Exchange(passing, 10 + i).size(), PACKAGE_HEADER_SIZE);
  }
  WaitForClosed(4);
  ASSERT_EQ(Exchange(kept, 2).size(), PACKAGE_HEADER_SIZE);  // still its own
  std::lock_guard lock(service.mutex);
  EXPECT_EQ(service.accepted, (std::vector<SOCKET>{kLast - 2, kLast - 1, kLast, 1, 2}));
  EXPECT_EQ(std::set<SOCKET>(service.closed.begin(), service.closed.end()), (std::set<SOCKET>{kLast - 1, kLast, 1, 2}));
}

// A listener's timer that runs out as the module stops does not keep the stop waiting: here the
// heap's look comes every 50 us, so that one has always just run out.
TEST_F(NetModuleReleaseTest, AStopEndsThoughTheListenersTimerHasJustRunOut) {
  for (int i = 0; i < 5; ++i) {
    merix_internal::NetServer module(1, std::chrono::microseconds(50));
    Start(module);
    auto stopped = std::async(std::launch::async, [&] { module.Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop hangs";
  }
}

// Left to itself the kernel grows a loopback connection's buffers to megabytes.
TEST_F(NetModuleReleaseTest, TheKernelKeepsLittleForEachAcceptedSocket) {
  std::unique_ptr<merix::INetModule, void (*)(merix::INetModule*)> module(
      [] {
        merix::INetModule* made = nullptr;
        AfxCreateINetModule(&made);
        return made;
      }(),
      [](merix::INetModule* m) { m->Release(); });
  Start(*module);
  loopback::TcpPeer peer("127.0.0.1", port);
  ASSERT_EQ(Exchange(peer, 1).size(), PACKAGE_HEADER_SIZE);
  const int accepted = loopback::AcceptedSocketOf(peer);
  ASSERT_GE(accepted, 0);
  for (const int option : {SO_RCVBUF, SO_SNDBUF}) {
    int bytes = 0;
    socklen_t size = sizeof bytes;
    ASSERT_EQ(getsockopt(accepted, SOL_SOCKET, option, &bytes, &size), 0);
    EXPECT_GT(bytes, 0);
    EXPECT_LE(bytes, 64 * 1024) << (option == SO_RCVBUF ? "receive" : "send") << " buffer";
  }
}

// A connection waiting at a door has the door's sizes. Unlocked (which would let the handshake agree
// a window scale), the kernel grows such a connection's receive buffer whenever its bytes cost more
// than the size: a byte a segment takes it to megabytes before the listener has it.
TEST_F(NetModuleReleaseTest, TheDoorsKeepTheirSizesLocked) {
  merix_internal::NetServer module;
  Start(module);
  const std::vector<int> doors = loopback::ListeningSocketsOn(port);
  ASSERT_FALSE(doors.empty());
  for (const int door : doors) {
    int locks = 0;
    socklen_t size = sizeof locks;
    ASSERT_EQ(getsockopt(door, SOL_SOCKET, SO_BUF_LOCK, &locks, &size), 0);
    EXPECT_EQ(locks, SOCK_SNDBUF_LOCK | SOCK_RCVBUF_LOCK);
  }
}

// What the kernel lets the accepted socket of the peer receive (twice the setting), and whether the
// module has read everything that came.
int ReceiveBufferOf(const loopback::TcpPeer& peer) {
  int bytes = 0;
  socklen_t size = sizeof bytes;
  getsockopt(loopback::AcceptedSocketOf(peer), SOL_SOCKET, SO_RCVBUF, &bytes, &size);
  return bytes;
}
bool AllRead(const loopback::TcpPeer& peer) {
  int unread = -1;
  for (int i = 0; i < 500 && (ioctl(loopback::AcceptedSocketOf(peer), FIONREAD, &unread) != 0 || unread > 0); ++i)
    Sleep(10);
  return unread == 0;
}

// A package longer than the narrow window comes through a wide one, for a few connections at a time
// of each door and from addresses that hold few; each window narrows again at the end of its
// package. The known addresses' door lets its windows grow wider, and a crowd that holds the other
// doors' wide windows leaves its own free.
TEST_F(NetModuleReleaseTest, LongPackagesComeThroughAFewWideWindowsThatNarrowAtTheirEnd) {
  using merix_internal::ReceiveWindows;
  using Peer = ReceiveWindows::Peer;
  static_assert(ReceiveWindows::kMostWide == 8);
  std::vector<DWORD> known;
  for (const char* address : {"127.0.7.1", "127.0.7.2", "127.0.7.3", "127.0.7.4", "127.0.7.5", "127.0.7.6"})
    known.push_back(loopback::Loopback(address));
  merix_internal::NetServer module;
  module.SetKnownAddresses(known.data(), known.size());
  Start(module);
  Bytes whole = loopback::RawHeader(PACKAGE_MAGIC, 300000);
  whole.resize(300000, 0x5A);
  const Bytes begun(whole.begin(), whole.begin() + 8 * 1024), rest(whole.begin() + 8 * 1024, whole.end());
  struct Case {
    const char* source;
    bool wide;
  };
  const Case cases[] = {// A crowd's address: from its fifth connection on, it holds more than few.
                        {"127.0.6.1", true},
                        {"127.0.6.1", true},
                        {"127.0.6.1", true},
                        {"127.0.6.1", true},
                        {"127.0.6.1", false},
                        {"127.0.6.1", false},
                        // Seats: wide while one of the few is free.
                        {"127.0.5.1", true},
                        {"127.0.5.2", true},
                        {"127.0.5.3", true},
                        {"127.0.5.4", true},
                        {"127.0.5.5", false},
                        {"127.0.5.6", false},
                        // Known peers: the same rules, with wide windows of their own.
                        {"127.0.7.1", true},
                        {"127.0.7.1", true},
                        {"127.0.7.1", true},
                        {"127.0.7.1", true},
                        {"127.0.7.1", false},
                        {"127.0.7.2", true},
                        {"127.0.7.3", true},
                        {"127.0.7.4", true},
                        {"127.0.7.5", true},
                        {"127.0.7.6", false}};
  const auto peerOf = [&](const char* source) {
    return std::find(known.begin(), known.end(), loopback::Loopback(source)) != known.end() ? Peer::Known
                                                                                            : Peer::Stranger;
  };
  const auto sizeOf = [](Peer peer, bool wide) {
    if (peer == Peer::Known) return 2 * (wide ? ReceiveWindows::kKnownBytes : ReceiveWindows::kNarrowBytes);
    return 2 * (wide ? ReceiveWindows::kWideBytes : ReceiveWindows::kStrangerBytes);
  };
  std::vector<std::unique_ptr<loopback::TcpPeer>> peers;
  int wide[2] = {0, 0};
  for (const Case& c : cases) {
    peers.push_back(std::make_unique<loopback::TcpPeer>(c.source, port));
    loopback::TcpPeer& peer = *peers.back();
    ASSERT_TRUE(peer.Send(begun));
    ASSERT_TRUE(loopback::WaitUntilAccepted(peer));
    ASSERT_TRUE(AllRead(peer));
    const Peer kind = peerOf(c.source);
    wide[int(kind)] += c.wide;
    for (const Peer each : {Peer::Known, Peer::Stranger})
      EXPECT_EQ(module.Windows().Wide(each), wide[int(each)]) << c.source << " #" << peers.size();
    EXPECT_EQ(ReceiveBufferOf(peer), sizeOf(kind, c.wide)) << c.source << " #" << peers.size();
  }
  for (size_t i = 0; i < peers.size(); ++i) {
    ASSERT_TRUE(peers[i]->Send(rest));
    EXPECT_EQ(peers[i]->Receive().size(), PACKAGE_HEADER_SIZE);
    EXPECT_EQ(ReceiveBufferOf(*peers[i]), sizeOf(peerOf(cases[i].source), false)) << cases[i].source;
  }
  EXPECT_EQ(module.Windows().Wide(Peer::Known), 0);
  EXPECT_EQ(module.Windows().Wide(Peer::Stranger), 0);
}

// An address the service has told the module it knows gets the narrow window from its handshake
// on, told before the start or after it; any other address the narrower one of strangers.
TEST_F(NetModuleReleaseTest, AKnownPeerGetsAWiderWindowThanAStranger) {
  using merix_internal::ReceiveWindows;
  const DWORD agent = loopback::Loopback("127.0.7.1"), console = loopback::Loopback("127.0.7.2");
  merix_internal::NetServer module;
  module.SetKnownAddresses(&agent, 1);
  Start(module);
  const auto windowFrom = [&](const char* source) {
    loopback::TcpPeer peer(source, port);
    EXPECT_EQ(Exchange(peer, 1).size(), PACKAGE_HEADER_SIZE);
    return ReceiveBufferOf(peer);
  };
  EXPECT_EQ(windowFrom("127.0.7.1"), 2 * ReceiveWindows::kNarrowBytes);
  EXPECT_EQ(windowFrom("127.0.7.2"), 2 * ReceiveWindows::kStrangerBytes);

  const DWORD both[] = {agent, console};
  module.SetKnownAddresses(both, 2);
  // The listener puts the new addresses on in its own time.
  int window = 0;
  for (int i = 0; i < 100 && window != 2 * ReceiveWindows::kNarrowBytes; ++i) {
    if (i > 0) Sleep(10);
    window = windowFrom("127.0.7.2");
  }
  EXPECT_EQ(window, 2 * ReceiveWindows::kNarrowBytes);
  EXPECT_EQ(windowFrom("127.0.7.3"), 2 * ReceiveWindows::kStrangerBytes);
}

// A peer closed for leaving its replies unread is reset: an orderly close would leave the replies
// with the kernel, held for the peer until TCP gave up on it.
TEST_F(NetModuleReleaseTest, APeerClosedForNotReadingIsResetSoTheKernelLetsGoOfItsReplies) {
  AfxSetConfigString(L"config", L"packagetimeout", L"1");
  merix_internal::NetServer module;
  Start(module);
  loopback::TcpPeer peer("127.0.0.1", port);
  const int small = 4096;
  ASSERT_EQ(setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  Bytes requests;
  for (DWORD i = 0; i < 4; ++i) {  // more than both kernels keep for the link
    const Bytes request = loopback::MakePackage(kLongReply, i);
    requests.insert(requests.end(), request.begin(), request.end());
  }
  ASSERT_TRUE(peer.Send(requests));
  WaitForClosed(1);  // the package time-out, its replies unread

  std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  ssize_t count;
  while ((count = recv(peer.fd(), reply.data(), reply.size(), 0)) > 0) {
  }
  EXPECT_EQ(count, -1) << "the link ended in order";
  EXPECT_EQ(errno, ECONNRESET);
}

}  // namespace
