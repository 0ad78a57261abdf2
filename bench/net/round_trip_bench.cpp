// Round trips per second of 40-byte packages through the server module beside a minimal epoll echo
// server, at 1 and 100 connections. The two are measured in turns, their order drawn anew every
// round, so that what else the machine runs falls on both alike; each round gives one ratio, and the
// median of the rounds is the figure against the goal.
//
//   bench_net_round_trip [--rounds N] [--milliseconds M] [--only module|echo [--connections 1|100]]
// M is each side's time in a round; --only runs one side, for counting its system calls
// (strace -ff) without the other's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <merix/netmodule.h>
#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>

#include "epoll_echo_server.h"
#include "interleave.h"
#include "module_server.h"

namespace {

constexpr double kGoal = 0.9;

// Connections that each send one request and wait for its reply, all at once.
class Clients {
 public:
  // Each connection from an address of its own, as seats are: the module holds only so many
  // connections of one address.
  Clients(WORD port, int count) : m_ready(epoll_create1(0)) {
    package p;
    p.Init(m_request, sizeof(m_request), CMD_CLIENT_HELLO, 1);
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in from{}, to{};
      from.sin_family = to.sin_family = AF_INET;
      from.sin_addr.s_addr = inet_addr(("127.0.1." + std::to_string(i + 1)).c_str());
      to.sin_port = htons(port);
      to.sin_addr.s_addr = inet_addr("127.0.0.1");
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      m_fds.push_back(fd);
      if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
          connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
        m_broken = true;
      epoll_event e{EPOLLIN, {.u64 = m_fds.size() - 1}};
      epoll_ctl(m_ready, EPOLL_CTL_ADD, fd, &e);
    }
    m_events.resize(m_fds.size());
    m_got.resize(m_fds.size());
  }
  ~Clients() {
    close(m_ready);
    for (int fd : m_fds) close(fd);
  }
  Clients(const Clients&) = delete;
  Clients& operator=(const Clients&) = delete;
  // Round trips so far, warm-up included.
  long Total() const { return m_total; }

  // Round trips per second over the given time; 0 when a connection failed.
  double Measure(std::chrono::duration<double> time) {
    for (int warmUp = 0; warmUp < 50 && !m_broken; ++warmUp) Once();
    m_total += 50 * long(m_fds.size());
    const auto start = std::chrono::steady_clock::now();
    long rounds = 0;
    while (!m_broken && std::chrono::steady_clock::now() - start < time) {
      Once();
      ++rounds;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    m_total += rounds * long(m_fds.size());
    return m_broken ? 0 : double(rounds) * double(m_fds.size()) / elapsed.count();
  }

 private:
  // One request on every connection, then every reply. The client waits with epoll, so its cost
  // follows the replies, not the number of connections.
  void Once() {
    for (int fd : m_fds) send(fd, m_request, sizeof(m_request), MSG_NOSIGNAL);
    std::fill(m_got.begin(), m_got.end(), 0);
    size_t left = m_fds.size();
    while (left > 0 && !m_broken) {
      const int n = epoll_wait(m_ready, m_events.data(), int(m_events.size()), 5000);
      if (n <= 0) m_broken = true;
      for (int k = 0; k < n; ++k) {
        const size_t i = m_events[k].data.u64;
        const ssize_t r = recv(m_fds[i], m_reply, sizeof(m_reply) - m_got[i], MSG_DONTWAIT);
        if (r == 0 || (r < 0 && errno != EAGAIN)) m_broken = true;
        if (r > 0 && (m_got[i] += size_t(r)) == sizeof(m_reply)) --left;
      }
    }
  }

  int m_ready;
  std::vector<int> m_fds;
  std::vector<epoll_event> m_events;
  std::vector<size_t> m_got;
  BYTE m_request[PACKAGE_HEADER_SIZE];
  BYTE m_reply[PACKAGE_HEADER_SIZE];
  bool m_broken = false;
  long m_total = 0;
};

int ArgOr(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

std::string TextArg(int argc, char** argv, const std::string& name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return {};
}

// One side alone, for counting what it costs.
int RunOne(const std::string& side, int rounds, std::chrono::duration<double> time, int onlyConnections) {
  for (const int connections : {1, 100}) {
    if (onlyConnections && connections != onlyConnections) continue;
    std::vector<double> rates;
    long total = 0;
    const auto measure = [&](WORD port) {
      Clients clients(port, connections);
      for (int round = 0; round < rounds; ++round) rates.push_back(clients.Measure(time));
      total = clients.Total();
    };
    if (side == "module") {
      ModuleServer module;
      measure(module.port());
    } else {
      EpollEchoServer echo;
      measure(echo.port());
    }
    const Spread spread = SpreadOf(rates);
    std::printf("connections=%d: %s alone %.0f / %.0f / %.0f per s, %ld round trips\n", connections, side.c_str(),
                spread.min, spread.median, spread.max, total);
  }
  return 0;
}

int main(int argc, char** argv) {
  const int rounds = ArgOr(argc, argv, "--rounds", 9);
  const std::chrono::duration<double> time(ArgOr(argc, argv, "--milliseconds", 400) / 1000.0);
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  const std::string only = TextArg(argc, argv, "--only");
  if (only == "module" || only == "echo") return RunOne(only, rounds, time, ArgOr(argc, argv, "--connections", 0));
  std::mt19937 order(std::random_device{}());
  for (const int connections : {1, 100}) {
    EpollEchoServer echo;
    ModuleServer module;
    Clients echoClients(echo.port(), connections), moduleClients(module.port(), connections);
    std::vector<double> echoRates, moduleRates, ratios;
    for (int round = 0; round < rounds; ++round) {
      double echoRate = 0, moduleRate = 0;
      InTurn(
          order, [&] { moduleRate = moduleClients.Measure(time); }, [&] { echoRate = echoClients.Measure(time); });
      if (echoRate <= 0 || moduleRate <= 0) {
        std::printf("connections=%d: a connection failed\n", connections);
        return 1;
      }
      echoRates.push_back(echoRate);
      moduleRates.push_back(moduleRate);
      ratios.push_back(moduleRate / echoRate);
    }
    const Spread echoSpread = SpreadOf(echoRates), moduleSpread = SpreadOf(moduleRates), ratio = SpreadOf(ratios);
    std::printf(
        "connections=%d, %d interleaved rounds: module %.0f / %.0f / %.0f per s, epoll echo %.0f / %.0f / %.0f per s\n",
        connections, rounds, moduleSpread.min, moduleSpread.median, moduleSpread.max, echoSpread.min, echoSpread.median,
        echoSpread.max);
    std::printf("connections=%d: ratio min / median / max %.2f / %.2f / %.2f (goal: median >= %.2f)\n", connections,
                ratio.min, ratio.median, ratio.max, kGoal);
  }
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
