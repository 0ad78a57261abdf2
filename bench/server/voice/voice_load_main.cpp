// Load tool: N seats (hello and settings request every 3 s, each seat on its own
// 127.0.x.y address) and one console against the real hub, and the same swarm against a minimal
// epoll echo server with as many threads as the hub's server module. The two take turns over a few
// rounds, their order drawn anew each round, so that what else the machine runs falls on both
// alike. Prints both round trips (p50, p99, p99.9), the call-to-console relay time, each server's
// CPU use and CPU per request, and the ratios of the p99s and of the CPU per request (over all
// rounds, and the least, median and greatest of the rounds' own).
//
//   bench_voice_load [--seats N] [--seconds S] [--threads T] [--calls PER_SECOND] [--rounds R]
// S is each server's measured time in all, spread over the R rounds.
#include "echo_child.h"
#include "interleave.h"
#include "hub_child.h"
#include "loopback_requests.h"
#include "latency.h"
#include "seat_swarm.h"

#include <console_logon_peer.h>
#include <fake_db_module.h>

#include <merix/config.h>
#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/tcp_peer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The console's push listener: matches each pushed call to the time it left its seat.
void listenForPushes(int fd, const CallLedger& calls, LatencySamples& relay, std::atomic<bool>& done) {
  BYTE datagram[65536];
  while (!done) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd, datagram, sizeof datagram, 0);
    const int64_t arrived = MonotonicMicros();
    const std::string text(reinterpret_cast<const char*>(datagram), n > 48 ? static_cast<size_t>(n) : 0);
    const auto mark = text.find("\"txt\":\"c");
    if (mark != std::string::npos) relay.Add(arrived - calls.SentAt(std::atol(text.c_str() + mark + 8)));
  }
}

// The runs of one server over the rounds, added up.
struct Rounds {
  int connected = 0;  // the fewest of any round
  long sent = 0;
  long answered = 0;
  double seconds = 0;
  double cpuSeconds = 0;

  // Adds a round; gives its CPU per request in microseconds.
  double Add(const SwarmRun& run, int helloIntervalMs) {
    connected = seconds == 0 ? run.connected : std::min(connected, run.connected);
    sent += run.sent;
    answered += run.answered;
    // Requests of the warm-up are answered too: they count over the whole run.
    const double withWarmUp = run.seconds + helloIntervalMs / 1000.0;
    const double roundCpuSeconds = run.serverCpu / 100 * withWarmUp;
    seconds += withWarmUp;
    cpuSeconds += roundCpuSeconds;
    return run.answered > 0 ? 1e6 * roundCpuSeconds / static_cast<double>(run.answered) : 0;
  }
  double CpuPercent() const { return seconds > 0 ? 100 * cpuSeconds / seconds : 0; }
  double CpuMicrosPerRequest() const { return answered > 0 ? 1e6 * cpuSeconds / static_cast<double>(answered) : 0; }
};

void printRun(const char* server, const Rounds& run, LatencySamples& roundTrips) {
  std::printf(
      "%-6s seats %d connected, %ld requests sent, %ld answered (%.0f per second), server cpu %.1f %% "
      "(%.1f us per request)\n",
      server, run.connected, run.sent, run.answered, run.answered / run.seconds, run.CpuPercent(),
      run.CpuMicrosPerRequest());
  std::printf("%-6s round trip  p50 %.3f ms  p99 %.3f ms  p99.9 %.3f ms  (%zu samples)\n", server,
              roundTrips.PercentileMs(0.50), roundTrips.PercentileMs(0.99), roundTrips.PercentileMs(0.999),
              roundTrips.Count());
}

int roundsOption(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") return std::max(1, std::atoi(argv[i + 1]));
  return 5;
}

}  // namespace

int main(int argc, char** argv) {
  const SwarmOptions options = ParseSwarmOptions(argc, argv, {});
  const int rounds = roundsOption(argc, argv);
  const int roundSeconds = std::max(1, options.seconds / rounds);
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  const long descriptors = RaiseDescriptorLimit();
  EchoChild echo;  // forks: before any thread
  if (descriptors < options.swarm.seats + 100 || echo.Port() == 0) {
    std::fprintf(stderr, "%ld descriptors allowed for %d seats, echo server port %u\n", descriptors,
                 options.swarm.seats, echo.Port());
    return 1;
  }
  const std::string folder = MakeProgramFolder("tolvane-load");

  const int console = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in consoleAddress = loopback::Address("127.0.0.2", 0);
  bind(console, reinterpret_cast<const sockaddr*>(&consoleAddress), sizeof consoleAddress);
  SwarmConfig swarm = options.swarm;
  swarm.port = loopback::FreePort();
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(swarm.port).c_str());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(loopback::BoundPort(console)).c_str());
  AfxSetConfigString(L"config", L"maxconnections", std::to_wstring(swarm.seats + 100).c_str());
  // The console logs on through the cloud service, which checks the password in the café database.
  const WORD cloudPort = loopback::FreePort();
  AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
  CafeDatabase cafe(folder + "/cafe.db");
  const DWORD password = SetConsolePassword(cafe, u"1234");
  FakeDbModule database(cafe, "127.0.0.1", 0);
  if (!database.Start()) {
    std::fprintf(stderr, "the stand-in of the café database did not start\n");
    return 1;
  }
  setenv("TOLVANE_DB_PORT", std::to_string(database.Port()).c_str(), 1);

  auto hub = std::make_unique<HubChild>(folder, HubProgramBesideThis());
  if (!WaitForVoiceService(swarm.port)) {
    std::fprintf(stderr, "the hub did not come up\n");
    return 1;
  }
  // The logon link stays open for the run: the console's address stays a console.
  loopback::TcpPeer consoleLogon("127.0.0.2", cloudPort);
  bool loggedOn = false;
  for (int i = 0; i < 50 && !(loggedOn = LogOnConsole(consoleLogon, password)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the hub's link to the database comes up
  if (!loggedOn) {
    std::fprintf(stderr, "the console could not log on\n");
    return 1;
  }
  AskOnce("127.0.0.2", swarm.port, CMD_MONITOR_HELLO, nullptr);  // the console takes the pushes
  // Calls are relayed to the console only; no voice end takes part.
  const std::string settings = "{\"needcastip\":false,\"arrowtalk\":true,\"callinterval\":30,\"volume\":100}";
  AskOnce("127.0.0.2", swarm.port, CMD_SAVE_SYSSET, &settings);

  const size_t callCapacity = static_cast<size_t>(roundSeconds + 10) * (swarm.callsPerSecond + 1) * 2 * rounds;
  LatencySamples hubTrips, relay, echoTrips;
  CallLedger calls(callCapacity), echoCalls(callCapacity);
  std::atomic<bool> done{false};
  std::thread pushes(listenForPushes, console, std::cref(calls), std::ref(relay), std::ref(done));
  // The same swarm against the echo server: every request comes back as its own reply.
  SwarmConfig echoSwarm = swarm;
  echoSwarm.port = echo.Port();
  Rounds hubRun, echoRun;
  std::vector<double> cpuRatios;  // of each round
  std::mt19937 order(std::random_device{}());
  for (int round = 0; round < rounds; ++round) {
    double hubCpu = 0, echoCpu = 0;
    const auto runHub = [&] {
      hubCpu = hubRun.Add(RunSwarm(swarm, roundSeconds, hubTrips, calls, [&] { return hub->CpuSeconds(); }),
                          swarm.helloIntervalMs);
    };
    const auto runEcho = [&] {
      echoCpu = echoRun.Add(RunSwarm(echoSwarm, roundSeconds, echoTrips, echoCalls, [&] { return echo.CpuSeconds(); }),
                            swarm.helloIntervalMs);
    };
    InTurn(order, runHub, runEcho);
    if (echoCpu > 0) cpuRatios.push_back(hubCpu / echoCpu);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  done = true;
  pushes.join();
  close(console);
  hub.reset();
  std::filesystem::remove_all(folder);

  std::printf("%d seats, %d threads, %d rounds of %d s each, measured after %d ms of warm-up\n", swarm.seats,
              swarm.threads, rounds, roundSeconds, swarm.helloIntervalMs);
  printRun("hub", hubRun, hubTrips);
  std::printf("hub    call to console  p50 %.3f ms  p99 %.3f ms  (%zu of %ld calls)\n", relay.PercentileMs(0.50),
              relay.PercentileMs(0.99), relay.Count(), calls.Sent());
  printRun("echo", echoRun, echoTrips);
  std::printf("hub p99 / echo p99  %.2f (goal at most 2)\n",
              hubTrips.PercentileMs(0.99) / echoTrips.PercentileMs(0.99));
  if (echoRun.CpuMicrosPerRequest() > 0) {
    const Spread ratio = SpreadOf(cpuRatios);
    std::printf(
        "hub cpu per request / echo's  %.2f over all rounds, min / median / max of the rounds %.2f / %.2f / "
        "%.2f (goal: median at most 1.2)\n",
        hubRun.CpuMicrosPerRequest() / echoRun.CpuMicrosPerRequest(), ratio.min, ratio.median, ratio.max);
  }
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
