// Load tool: N seats (hello and settings request every 3 s, each seat on its own
// 127.0.x.y address) and one console against the real hub, then the same swarm against a minimal
// epoll echo server. Prints both round trips (p50, p99, p99.9), the call-to-console relay time,
// each server's CPU use and the ratio of the p99s.
//
//   bench_voice_load [--seats N] [--seconds S] [--threads T] [--calls PER_SECOND]
#include "echo_child.h"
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

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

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

void printRun(const char* server, const SwarmRun& run, LatencySamples& roundTrips, int helloIntervalMs) {
  std::printf("%-6s seats %d connected, %ld requests sent, %ld answered (%.0f per second), server cpu %.1f %%\n",
              server, run.connected, run.sent, run.answered, run.answered / (run.seconds + helloIntervalMs / 1000.0),
              run.serverCpu);
  std::printf("%-6s round trip  p50 %.3f ms  p99 %.3f ms  p99.9 %.3f ms  (%zu samples)\n", server,
              roundTrips.PercentileMs(0.50), roundTrips.PercentileMs(0.99), roundTrips.PercentileMs(0.999),
              roundTrips.Count());
}

}  // namespace

int main(int argc, char** argv) {
  const SwarmOptions options = ParseSwarmOptions(argc, argv, {});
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

  const size_t callCapacity = static_cast<size_t>(options.seconds + 10) * (swarm.callsPerSecond + 1) * 2;
  LatencySamples hubTrips, relay;
  CallLedger calls(callCapacity);
  std::atomic<bool> done{false};
  std::thread pushes(listenForPushes, console, std::cref(calls), std::ref(relay), std::ref(done));
  const SwarmRun hubRun = RunSwarm(swarm, options.seconds, hubTrips, calls, [&] { return hub->CpuSeconds(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  done = true;
  pushes.join();
  close(console);
  hub.reset();
  std::filesystem::remove_all(folder);

  // The same swarm against the echo server: every request comes back as its own reply.
  SwarmConfig echoSwarm = swarm;
  echoSwarm.port = echo.Port();
  LatencySamples echoTrips;
  CallLedger echoCalls(callCapacity);
  const SwarmRun echoRun =
      RunSwarm(echoSwarm, options.seconds, echoTrips, echoCalls, [&] { return echo.CpuSeconds(); });

  std::printf("%d seats, %d threads, %d s measured after %d ms of warm-up\n", swarm.seats, swarm.threads,
              options.seconds, swarm.helloIntervalMs);
  printRun("hub", hubRun, hubTrips, swarm.helloIntervalMs);
  std::printf("hub    call to console  p50 %.3f ms  p99 %.3f ms  (%zu of %ld calls)\n", relay.PercentileMs(0.50),
              relay.PercentileMs(0.99), relay.Count(), calls.Sent());
  printRun("echo", echoRun, echoTrips, swarm.helloIntervalMs);
  std::printf("hub p99 / echo p99  %.2f (goal at most 2)\n",
              hubTrips.PercentileMs(0.99) / echoTrips.PercentileMs(0.99));
  return 0;
}
