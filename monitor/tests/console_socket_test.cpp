/*
 * Plays a scripted peer against ConsoleSocket and checks both the result of one request-reply
 * exchange and the socket's state afterwards. Each case starts a fresh peer and socket, connects,
 * sends a 40-byte request and compares the returned buffer byte for byte with the script. A failed
 * exchange must also leave the socket closed.
 */
#include "package_bytes.h"

#include <monitor/console_socket.h>

#include <net/testing/one_shot_server.h>
#include <net/testing/sockets.h>

#include <gtest/gtest.h>

namespace {

// Accepts one connection on loopback, reads one header-only request, writes the scripted reply
// and closes.
class OneShotPeer {
 public:
  explicit OneShotPeer(std::vector<BYTE> reply)
      : m_server([reply = std::move(reply)](int fd) {
          BYTE request[PACKAGE_HEADER_SIZE];
          loopback::ReceiveExactly(fd, request, sizeof request);
          // An empty script sends nothing, so the client sees the connection close where a reply
          // was due.
          if (!reply.empty()) loopback::SendAll(fd, reply);
        }) {}
  WORD Port() const { return m_server.port(); }

 private:
  loopback::OneShotServer m_server;
};

}  // namespace

TEST(ConsoleSocket, ExchangesOnePackageAndFailsOnForeignOrMissingReplies) {
  std::vector<BYTE> large = PackageBytes(PACKAGE_MAGIC, 70000, 0xA001, 70000);
  // A non-zero last byte exposes a reply whose tail was lost or left zeroed.
  large.back() = 0x5A;
  struct Case {
    const char* name;
    std::vector<BYTE> reply;
    bool ok;
  };
  // The second and last arguments differ only in the cut-short case: the header announces 100
  // bytes, but 60 are sent before the close.
  const Case cases[] = {
      {"header only", PackageBytes(PACKAGE_MAGIC, 40, 0xA022, 40), true},
      {"larger than the first buffer", large, true},
      {"foreign magic", PackageBytes(0x11111111, 40, 0xA022, 40), false},
      {"closed before the whole package", PackageBytes(PACKAGE_MAGIC, 100, 0xA022, 60), false},
      {"closed without a reply", {}, false},
  };
  for (const Case& c : cases) {
    OneShotPeer peer(c.reply);
    ConsoleSocket socket;
    ASSERT_EQ(socket.ConnectServer(L"127.0.0.1", peer.Port()), 0) << c.name;
    const auto request = PackageBytes(PACKAGE_MAGIC, 40, 0xA022, 40);
    std::unique_ptr<BYTE[]> reply;
    DWORD length = 0;
    EXPECT_EQ(socket.ExeCmd2(40, request.data(), reply, length), c.ok) << c.name;
    EXPECT_EQ(socket.IsOpen(), c.ok) << c.name;
    if (c.ok) {
      ASSERT_EQ(length, c.reply.size()) << c.name;
      EXPECT_EQ(std::vector<BYTE>(reply.get(), reply.get() + length), c.reply) << c.name;
    }
  }
}

TEST(ConsoleSocket, NoListenerMeansConnectFailed) {
  ConsoleSocket socket;
  EXPECT_EQ(socket.ConnectServer(L"", 1), SOCKETEX_CONNECT_FAILED);
  EXPECT_FALSE(socket.IsOpen());
}
