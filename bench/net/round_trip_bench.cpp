// Round trips per second of 40-byte packages through the server module, beside the same load on
// a minimal epoll echo server; prints the module's share of the echo server's rate.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <merix/netmodule.h>
#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>

#include "epoll_echo_server.h"

namespace {

class HeaderEcho : public merix::INetCallback {
 public:
  int OnReceive(merix::INetModule*, SOCKET, BYTE* request, BYTE* reply) override {
    package in(request, PackageLength(request));
    package out;
    out.Init(reply, in.Command(), in.Sequence());
    return 0;
  }
  void OnClose(merix::INetModule*, SOCKET) override {}
};

class ModuleServer {
 public:
  ModuleServer() {
    AfxCreateINetModule(&m_module);
    m_module->SetCallback(&m_echo);
    m_module->Start(0, inet_addr("127.0.0.1"));
  }
  ~ModuleServer() { m_module->Release(); }
  WORD port() const { return m_module->GetListenPort(); }

 private:
  HeaderEcho m_echo;
  merix::INetModule* m_module = nullptr;
};

std::vector<int> ConnectAll(WORD port, int count) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    fds.push_back(fd);
  }
  return fds;
}

// Every iteration: one request on every connection, then every reply. The client waits with
// epoll, so its cost follows the replies, not the number of connections.
template <typename Server>
void RoundTrips(benchmark::State& state) {
  Server server;
  const std::vector<int> fds = ConnectAll(server.port(), int(state.range(0)));
  BYTE request[PACKAGE_HEADER_SIZE];
  package p;
  p.Init(request, sizeof(request), CMD_CLIENT_HELLO, 1);
  const int ready = epoll_create1(0);
  for (size_t i = 0; i < fds.size(); ++i) {
    epoll_event e{EPOLLIN, {.u64 = i}};
    epoll_ctl(ready, EPOLL_CTL_ADD, fds[i], &e);
  }
  std::vector<epoll_event> events(fds.size());
  std::vector<size_t> got(fds.size());
  BYTE reply[PACKAGE_HEADER_SIZE];
  for (auto _ : state) {
    for (int fd : fds) send(fd, request, sizeof(request), MSG_NOSIGNAL);
    std::fill(got.begin(), got.end(), 0);
    size_t left = fds.size();
    while (left > 0) {
      const int n = epoll_wait(ready, events.data(), int(events.size()), 1000);
      for (int k = 0; k < n; ++k) {
        const size_t i = events[k].data.u64;
        const ssize_t r = recv(fds[i], reply, sizeof(reply) - got[i], MSG_DONTWAIT);
        if (r > 0 && (got[i] += size_t(r)) == sizeof(reply)) --left;
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fds.size()));
  close(ready);
  for (int fd : fds) close(fd);
}

void BM_EpollEcho(benchmark::State& state) { RoundTrips<EpollEchoServer>(state); }
void BM_NetModule(benchmark::State& state) { RoundTrips<ModuleServer>(state); }

BENCHMARK(BM_EpollEcho)->Arg(1)->Arg(100)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_NetModule)->Arg(1)->Arg(100)->UseRealTime()->MinTime(1.0);

// Keeps the round-trip rates so the ratio can be printed after the run.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* connections : {"1", "100"}) {
    const std::string suffix = std::string("/") + connections + "/min_time:1.000/real_time";
    const double echo = reporter.rates["BM_EpollEcho" + suffix];
    const double module = reporter.rates["BM_NetModule" + suffix];
    if (echo > 0 && module > 0)
      std::printf("connections=%s: module %.0f/s, epoll echo %.0f/s, ratio %.2f (goal >= 0.60)\n", connections, module,
                  echo, module / echo);
  }
  return 0;
}
