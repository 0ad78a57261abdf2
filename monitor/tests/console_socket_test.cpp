#include "package_bytes.h"

#include <monitor/console_socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Accepts one connection on loopback, reads one header-only request, writes the scripted reply
// and closes.
class OneShotPeer {
 public:
  explicit OneShotPeer(std::vector<BYTE> reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      const int fd = accept(listener_, nullptr, nullptr);
      BYTE request[PACKAGE_HEADER_SIZE];
      size_t got = 0;
      while (got < sizeof request) {
        const ssize_t n = recv(fd, request + got, sizeof request - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (!reply_.empty()) send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      close(fd);
    });
  }
  ~OneShotPeer() {
    thread_.join();
    close(listener_);
  }
  WORD Port() const { return port_; }

 private:
  std::vector<BYTE> reply_;
  int listener_ = -1;
  WORD port_ = 0;
  std::thread thread_;
};

}  // namespace

TEST(ConsoleSocket, ExchangesOnePackageAndFailsOnForeignOrMissingReplies) {
  std::vector<BYTE> large = PackageBytes(PACKAGE_MAGIC, 70000, 0xA001, 70000);
  large.back() = 0x5A;
  struct Case {
    const char* name;
    std::vector<BYTE> reply;
    bool ok;
  };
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
