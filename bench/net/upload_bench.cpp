// The billing agent's upload through the server module beside a minimal epoll server that takes a
// package whole and answers its header, with the socket buffers the kernel chooses. The module
// keeps its sockets' buffers small (16 KiB each way, 4 KiB for addresses it does not know), so that
// what the kernel holds for a crowd stays bounded, and lets a few receiving long packages have a
// wide window, the known addresses' wide enough for a whole upload; the agent's upload of its seat
// list (some 260 KB) must stay as fast. Each upload comes on a connection of its own, as the
// agent's do; the two are measured in turns, their order drawn anew every round, and the median of
// the rounds' ratios is the figure against the goal. The module knows the uploading addresses as
// the hub's knows the agent's; with --stranger it does not, and takes them at the doors whose
// windows are narrower still.
//
//   bench_net_upload [--rounds N] [--uploads M] [--kib K] [--stranger]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <merix/package_header.h>

#include "interleave.h"
#include "loopback_listener.h"
#include "module_server.h"

namespace {

constexpr double kGoal = 0.9;
constexpr DWORD kUploadCommand = 2561;

// The yardstick: one epoll loop that gathers each connection's package and writes back its header.
class PackageSink {
 public:
  PackageSink() : m_listener(ListenOnLoopback(m_port)), m_epoll(epoll_create1(0)) {
    Watch(m_listener);
    Watch(m_wake);
    m_thread = std::thread([this] { Run(); });
  }
  ~PackageSink() {
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof(one));
    m_thread.join();
    for (const auto& [fd, bytes] : m_received) close(fd);
    close(m_listener);
    close(m_epoll);
    close(m_wake);
  }
  PackageSink(const PackageSink&) = delete;
  PackageSink& operator=(const PackageSink&) = delete;
  WORD port() const { return m_port; }

 private:
  void Watch(int fd) {
    epoll_event e{EPOLLIN, {.fd = fd}};
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e);
  }
  void Run() {
    epoll_event events[64];
    std::vector<BYTE> buffer(65536);
    for (;;) {
      const int n = epoll_wait(m_epoll, events, 64, -1);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wake) return;
        if (fd == m_listener) {
          for (int c; (c = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
            const int on = 1;
            setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            Watch(c);
            m_received[c];
          }
          continue;
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
          m_received.erase(fd);
          close(fd);
          continue;
        }
        std::vector<BYTE>& package = m_received[fd];
        package.insert(package.end(), buffer.begin(), buffer.begin() + got);
        if (package.size() < PACKAGE_HEADER_SIZE || package.size() < PackageLength(package.data())) continue;
        (void)!write(fd, package.data(), PACKAGE_HEADER_SIZE);  // its header: a reply of no body
        package.clear();
      }
    }
  }

  WORD m_port = 0;
  int m_listener;
  int m_epoll;
  int m_wake = eventfd(0, 0);
  std::unordered_map<int, std::vector<BYTE>> m_received;  // the loop's thread only
  std::thread m_thread;
};

// The uploads come from this many addresses, as many as the module knows at most.
constexpr int kAddresses = 32;

in_addr_t UploaderAddress(int index) { return inet_addr(("127.0.3." + std::to_string(1 + index)).c_str()); }

// Uploads per second: each on a connection of its own from one of the addresses, sent whole, its
// reply awaited; 0 when one failed.
double UploadsPerSecond(WORD port, const std::vector<BYTE>& upload, int uploads, int& nextAddress) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < uploads; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = UploaderAddress(nextAddress++ % kAddresses);
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0 &&
              connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    for (size_t sent = 0; ok && sent < upload.size();) {
      const ssize_t n = send(fd, upload.data() + sent, upload.size() - sent, MSG_NOSIGNAL);
      ok = n > 0;
      if (ok) sent += size_t(n);
    }
    BYTE reply[PACKAGE_HEADER_SIZE];
    for (size_t got = 0; ok && got < sizeof(reply);) {
      const ssize_t n = recv(fd, reply + got, sizeof(reply) - got, 0);
      ok = n > 0;
      if (ok) got += size_t(n);
    }
    close(fd);
    if (!ok) return 0;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return uploads / elapsed.count();
}

bool HasFlag(int argc, char** argv, const std::string& name) {
  return std::find(argv + 1, argv + argc, name) != argv + argc;
}

int ArgOr(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = ArgOr(argc, argv, "--rounds", 15);
  const int uploads = ArgOr(argc, argv, "--uploads", 1000);
  const DWORD bytes = std::min<DWORD>(ArgOr(argc, argv, "--kib", 260) * 1000, PACKAGE_MAX_LENGTH);
  std::printf("load average at the start: %s\n", LoadAverage().c_str());

  std::vector<BYTE> upload(bytes, 0x5A);
  PackageHeader header{PACKAGE_MAGIC, bytes, kUploadCommand, 1, PACKAGE_VERSION, 0, {}};
  std::memcpy(upload.data(), &header, sizeof(header));

  ModuleServer module;
  const bool stranger = HasFlag(argc, argv, "--stranger");
  if (!stranger) {
    std::vector<DWORD> uploaders;
    for (int i = 0; i < kAddresses; ++i) uploaders.push_back(UploaderAddress(i));
    module.Know(uploaders);
  }
  PackageSink sink;
  std::mt19937 order(std::random_device{}());
  std::vector<double> moduleRates, sinkRates, ratios;
  int nextAddress = 0;
  for (int round = 0; round < rounds; ++round) {
    double moduleRate = 0, sinkRate = 0;
    InTurn(
        order, [&] { moduleRate = UploadsPerSecond(module.port(), upload, uploads, nextAddress); },
        [&] { sinkRate = UploadsPerSecond(sink.port(), upload, uploads, nextAddress); });
    if (moduleRate <= 0 || sinkRate <= 0) {
      std::printf("an upload failed\n");
      return 1;
    }
    moduleRates.push_back(moduleRate);
    sinkRates.push_back(sinkRate);
    ratios.push_back(moduleRate / sinkRate);
  }
  const Spread moduleSpread = SpreadOf(moduleRates), sinkSpread = SpreadOf(sinkRates), ratio = SpreadOf(ratios);
  std::printf("uploads of %u bytes, %d a round, %d interleaved rounds, from %d addresses the module %s\n", bytes,
              uploads, rounds, kAddresses, stranger ? "does not know" : "knows (as the hub knows the agent's)");
  std::printf("module %.0f / %.0f / %.0f per s (%.1f MB/s at the median), epoll sink %.0f / %.0f / %.0f per s\n",
              moduleSpread.min, moduleSpread.median, moduleSpread.max, moduleSpread.median * bytes / 1e6,
              sinkSpread.min, sinkSpread.median, sinkSpread.max);
  std::printf("ratio min / median / max %.2f / %.2f / %.2f (goal: median >= %.2f)\n", ratio.min, ratio.median,
              ratio.max, kGoal);
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
