// Load tool: N seats (hello and settings request every 3 s, each seat on its own
// 127.0.x.y address) and one console against the real hub. Prints the seats'
// round trip, the call-to-console relay time and the hub's CPU use.
//
//   bench_voice_load [--seats N] [--seconds S] [--threads T] [--calls PER_SECOND]
#include "hub_child.h"
#include "loopback_requests.h"
#include "latency.h"
#include "seat_swarm.h"

#include <merix/config.h>
#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>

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
#include <string>
#include <thread>

namespace {

struct Options {
  SwarmConfig swarm;
  int seconds = 20;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--seats")
      options.swarm.seats = value;
    else if (name == "--seconds")
      options.seconds = value;
    else if (name == "--threads")
      options.swarm.threads = value;
    else if (name == "--calls")
      options.swarm.callsPerSecond = value;
  }
  return options;
}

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

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::string folder = MakeProgramFolder("tolvane-load");

  const int console = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in consoleAddress = loopback::Address("127.0.0.2", 0);
  bind(console, reinterpret_cast<const sockaddr*>(&consoleAddress), sizeof consoleAddress);
  SwarmConfig swarm = options.swarm;
  swarm.port = loopback::FreePort();
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(swarm.port).c_str());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(loopback::BoundPort(console)).c_str());

  HubChild hub(folder, HubProgramBesideThis());
  if (!WaitForVoiceService(swarm.port)) {
    std::fprintf(stderr, "the hub did not come up\n");
    return 1;
  }
  // Calls are relayed to the console only; no voice end takes part.
  const std::string settings = "{\"needcastip\":false,\"arrowtalk\":true,\"callinterval\":30,\"volume\":100}";
  AskOnce("127.0.0.2", swarm.port, CMD_SAVE_SYSSET, &settings);

  LatencySamples roundTrips, relay;
  CallLedger calls(static_cast<size_t>(options.seconds + 10) * (swarm.callsPerSecond + 1) * 2);
  std::atomic<bool> done{false};
  std::thread pushes(listenForPushes, console, std::cref(calls), std::ref(relay), std::ref(done));

  SeatSwarm seats(swarm, roundTrips, calls);
  const int connected = seats.Connect();
  // One interval of warm-up registers every seat before anything is measured.
  const int64_t start = MonotonicMicros() + swarm.helloIntervalMs * 1000LL;
  std::thread load([&] { seats.Run(start, start + options.seconds * 1000000LL); });
  std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                std::chrono::microseconds(start - MonotonicMicros()));
  const double cpuBefore = hub.CpuSeconds();
  load.join();
  const double elapsed = (MonotonicMicros() - start) / 1e6;
  const double cpu = (hub.CpuSeconds() - cpuBefore) / elapsed * 100;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  done = true;
  pushes.join();
  close(console);
  hub.Stop();
  std::filesystem::remove_all(folder);

  std::printf("seats connected      %d of %d (%d threads, %d s)\n", connected, swarm.seats, swarm.threads,
              options.seconds);
  std::printf("requests             %ld sent, %ld answered (%.0f per second over the run)\n", seats.Sent(),
              seats.Answered(), seats.Answered() / (elapsed + swarm.helloIntervalMs / 1000.0));
  std::printf("round trip           p50 %.3f ms  p99 %.3f ms  (%zu samples)\n", roundTrips.PercentileMs(0.50),
              roundTrips.PercentileMs(0.99), roundTrips.Count());
  std::printf("call to console      p50 %.3f ms  p99 %.3f ms  (%zu of %ld calls)\n", relay.PercentileMs(0.50),
              relay.PercentileMs(0.99), relay.Count(), calls.Sent());
  std::printf("server cpu           %.1f %% of one core\n", cpu);
  return 0;
}
