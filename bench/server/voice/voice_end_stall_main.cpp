// Bench: honest seats' round trips (hello and settings request every 3 s, a few seats calling the
// staff with call announcements on) against the real hub, first while no voice end exists, then
// while a voice end takes the announcements' links and never answers. One hub, one run; prints
// both p99s and their ratio.
//
//   bench_voice_end_stall [--seats N] [--seconds S] [--calls PER_SECOND]
#include "echo_child.h"
#include "hub_child.h"
#include "latency.h"
#include "loopback_requests.h"
#include "seat_swarm.h"

#include <merix/config.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/sockets.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A voice end whose PC takes every link and never says a word.
class SilentVoiceEnd {
 public:
  explicit SilentVoiceEnd(const char* address) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in at = loopback::Address(address, 0);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(m_fd, 64) != 0) return;
    m_port = loopback::BoundPort(m_fd);
    m_thread = std::thread([this] { acceptUntilDone(); });
  }
  ~SilentVoiceEnd() {
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
    for (const int fd : m_links) close(fd);
    close(m_fd);
  }
  WORD Port() const { return m_port; }
  int Links() const { return m_accepted.load(); }

 private:
  void acceptUntilDone() {
    while (!m_done) {
      pollfd wait{m_fd, POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0) continue;
      const int link = accept(m_fd, nullptr, nullptr);
      if (link < 0) continue;
      m_links.push_back(link);  // the accepting thread's alone until it has ended
      ++m_accepted;
    }
  }

  const int m_fd;
  WORD m_port = 0;
  std::atomic<bool> m_done{false};
  std::atomic<int> m_accepted{0};
  std::vector<int> m_links;
  std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
  SwarmOptions defaults;
  defaults.seconds = 10;
  defaults.swarm.seats = 1000;
  defaults.swarm.threads = 2;
  defaults.swarm.callsPerSecond = 5;
  const SwarmOptions options = ParseSwarmOptions(argc, argv, defaults);
  if (RaiseDescriptorLimit() < options.swarm.seats + 100) {
    std::fprintf(stderr, "too few descriptors for %d seats\n", options.swarm.seats);
    return 1;
  }
  const std::string folder = MakeProgramFolder("tolvane-stall");
  SilentVoiceEnd voiceEnd("127.0.0.3");
  SwarmConfig swarm = options.swarm;
  swarm.port = loopback::FreePort();
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(swarm.port).c_str());
  AfxSetConfigString(L"config", L"cloudport", std::to_wstring(loopback::FreePort()).c_str());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(loopback::FreePort(SOCK_DGRAM)).c_str());
  AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEnd.Port()).c_str());
  AfxSetConfigString(L"config", L"voiceendip", L"127.0.0.3");
  AfxSetConfigString(L"config", L"maxconnections", std::to_wstring(swarm.seats + 100).c_str());
  // Nothing answers for the café's database, the diskless servers or the discovery port.
  setenv("TOLVANE_DB_PORT", std::to_string(loopback::FreePort()).c_str(), 1);
  setenv("TOLVANE_DISKLESS_PORT", std::to_string(loopback::FreePort()).c_str(), 1);
  setenv("TOLVANE_DISCOVERY_PORT", std::to_string(loopback::FreePort(SOCK_DGRAM)).c_str(), 1);

  auto hub = std::make_unique<HubChild>(folder, HubProgramBesideThis());
  if (voiceEnd.Port() == 0 || !WaitForVoiceService(swarm.port)) {
    std::fprintf(stderr, "the hub or the silent voice end did not come up\n");
    return 1;
  }
  const size_t callCapacity = static_cast<size_t>(options.seconds + 10) * (swarm.callsPerSecond + 1) * 2;
  const auto cpu = [&] { return hub->CpuSeconds(); };

  LatencySamples withoutTrips;
  CallLedger withoutCalls(callCapacity);
  const SwarmRun without = RunSwarm(swarm, options.seconds, withoutTrips, withoutCalls, cpu);

  // From now on every call's announcement goes to a voice end that never answers.
  if (!AskOnce("127.0.0.3", swarm.port, CMD_VOICEEND_HELLO, nullptr)) {
    std::fprintf(stderr, "the voice end could not register\n");
    return 1;
  }
  LatencySamples silentTrips;
  CallLedger silentCalls(callCapacity);
  const SwarmRun silent = RunSwarm(swarm, options.seconds, silentTrips, silentCalls, cpu);
  hub.reset();
  std::filesystem::remove_all(folder);

  std::printf("%d seats, %d calls per second with announcements on, %d s measured per run\n", swarm.seats,
              swarm.callsPerSecond, options.seconds);
  const auto print = [](const char* what, const SwarmRun& run, LatencySamples& trips) {
    std::printf("%-20s %ld of %ld answered  round trip p50 %.3f ms  p99 %.3f ms  (%zu samples)\n", what, run.answered,
                run.sent, trips.PercentileMs(0.50), trips.PercentileMs(0.99), trips.Count());
  };
  print("no voice end", without, withoutTrips);
  print("silent voice end", silent, silentTrips);
  std::printf("silent voice end: %d links taken, %ld calls made\n", voiceEnd.Links(), silentCalls.Sent());
  std::printf("p99 silent / p99 none  %.2f (goal at most 1.5)\n",
              silentTrips.PercentileMs(0.99) / withoutTrips.PercentileMs(0.99));
  return 0;
}
