// Soak: what hostile peers on the café network can make the real hub (sorvanehub with its plug-in)
// hold. First silent 1 MiB announcers beside a storm of connects, and one address's flood of
// silent connections (churn_phases.h); then the attacks of one seat that gives itself many
// addresses of the café's subnet, one phase per attack, then all at once, then from the addresses
// of a LAN wider than a /24 one that reads nothing and one that fills the cloud service's places
// beside the billing agent's links (attack_phases.h),
// each printed with the hub's memory, CPU and honest peers' waits beside their goals. The café
// around the hub is made of stand-ins (soak_cafe.h, front_desk.h); the attackers are worker
// processes of their own (attacker_pool.h). Every child ends with the bench. Each attack phase
// prints the hub's memory every 10 s through the attack and the minute after it, beside the
// machine's TCP memory (run-in-netns.sh runs the bench in a network namespace of its own, its TCP
// buffers capped if asked).
//
//   bench_hub_soak [--phase NAME[,NAME...]|all] [--seconds S] [--addresses N] [--per-address N]
//                  [--hellos N] [--update-mib N] [--memory-cap-mib N] [--workers N]
//                  [--silent N] [--churn N] [--samples N] [--flood N] [--rounds N]
//                  [--storm-rate N] [--hub-cpus LIST] [--attacker-cpus LIST]
//                  [--attacker-buffers small|default] [--heaptrack PREFIX]
// Phases: churn, one-address, then the attack phases listed by AttackPhaseNames().
#include "attack_payloads.h"
#include "attack_phases.h"
#include "attacker_pool.h"
#include "churn_phases.h"
#include "echo_child.h"
#include "front_desk.h"
#include "hub_child.h"
#include "interleave.h"
#include "loopback_requests.h"
#include "phase_watch.h"
#include "soak_cafe.h"
#include "soak_options.h"

#include <merix/config.h>
#include <net/testing/sockets.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEvasionStepSeconds = 8;
constexpr int kMostEvasionSeconds = 600;

// A file of the given size in the update folder of the console's updates.
void MakeUpdateFile(const std::string& folder, const std::string& name, int mib) {
  const std::filesystem::path updates = std::filesystem::path(folder) / "tolvane_update" / "monitor";
  std::filesystem::create_directories(updates);
  std::ofstream file(updates / name, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  std::mt19937 bytes(7);
  for (char& byte : chunk) byte = static_cast<char>(bytes());
  for (int i = 0; i < mib; ++i) file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// Lets hub time pass until A03's evasion has lasted the evasion time and is listed, so that a
// phase can tell whether it stays listed; the hub seconds it took, or -1.
int AgeEvasion(SoakCafe& cafe, FrontDesk& desk) {
  for (int passed = 0; passed <= kMostEvasionSeconds; passed += kEvasionStepSeconds) {
    if (desk.ListsEvasionOf(loopback::Loopback(kSeatA03.address)) == true) return passed;
    cafe.PassHubSeconds(kEvasionStepSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the hub's passes follow its clock
  }
  return -1;
}

bool LogOnAtStart(FrontDesk& desk) {
  for (int i = 0; i < 50; ++i) {
    if (desk.LogOn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the hub's link to the database comes up
  }
  return false;
}

// A fresh hub in the bench's program folder, once it serves: the console has logged on and takes
// the calls, and A03's evasion is listed. Nothing when it did not come up.
std::unique_ptr<HubChild> StartHub(const std::string& folder, const std::optional<cpu_set_t>& cpus, WORD voicePort,
                                   SoakCafe& cafe, FrontDesk& desk) {
  auto hub = std::make_unique<HubChild>(folder, HubProgramBesideThis(), cpus);
  if (!WaitForVoiceService(voicePort) || !LogOnAtStart(desk) || !desk.TakeCalls()) {
    std::printf("   the hub did not come up, or the console could not log on\n");
    return nullptr;
  }
  const int evasionAge = AgeEvasion(cafe, desk);
  std::printf("   a fresh hub: %.1f MiB resident; A03's evasion %s once its clock moved %d s\n",
              hub->ResidentKib() / 1024.0, evasionAge >= 0 ? "listed" : "NOT listed",
              evasionAge >= 0 ? evasionAge : kMostEvasionSeconds);
  return hub;
}

// False, with a message, when the options name a phase the bench does not have.
bool KnownPhases(const SoakOptions& options) {
  std::vector<std::string> known = AttackPhaseNames();
  known.insert(known.end(), {"churn", "one-address"});
  for (const std::string& phase : options.phases) {
    if (std::find(known.begin(), known.end(), phase) != known.end()) continue;
    std::string list;
    for (const std::string& name : known) list += " " + name;
    std::fprintf(stderr, "bench_hub_soak: no phase \"%s\"; the phases:%s, all\n", phase.c_str(), list.c_str());
    return false;
  }
  return true;
}

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::replace(line.begin(), line.end(), '\t', ' ');
  return line;
}

// Where the hub and the attackers run, and what the kernel gives their sockets.
void PrintPlacement(const SoakOptions& options) {
  std::printf("the hub on CPUs %s; the attacking processes on CPUs %s, their socket buffers %s\n",
              options.hubCpus ? options.hubCpuList.c_str() : "(any)",
              options.attackerCpus ? options.attackerCpuList.c_str() : "(any)",
              options.kernelBuffers ? "as the kernel sizes them" : "small");
  std::printf("TCP buffers (min default max): receive %s, send %s; the machine's TCP memory %.1f MiB\n",
              FirstLine("/proc/sys/net/ipv4/tcp_rmem").c_str(), FirstLine("/proc/sys/net/ipv4/tcp_wmem").c_str(),
              MachineTcpKib() / 1024.0);
  const TcpMarks marks = MachineTcpMarks();
  if (marks.pressureKib > 0)
    std::printf("the kernel squeezes every TCP socket past %.1f MiB of the machine's TCP memory, and allows %.1f MiB\n",
                marks.pressureKib / 1024.0, marks.limitKib / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const SoakOptions options = ParseSoakOptions(argc, argv);
  if (!KnownPhases(options)) return 2;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const long descriptors = RaiseDescriptorLimit();
  // Both fork: before any thread.
  EchoChild echo;
  const long attackConnections = MostAttackConnections(options);
  const long perWorker = std::max(1000L, descriptors - 200);
  const int workers = std::max<int>(options.workers, static_cast<int>((attackConnections + perWorker - 1) / perWorker));
  AttackerPool attackers(workers, options.attackerCpus);
  if (echo.Port() == 0 || attackers.Workers() < workers) {
    std::fprintf(stderr, "the echo server or the attacking processes did not start\n");
    return 1;
  }

  const std::string folder = MakeProgramFolder("tolvane-soak");
  const WORD voicePort = loopback::FreePort(), cloudPort = loopback::FreePort();
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(voicePort).c_str());
  AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
  SoakCafe cafe(folder);
  FrontDesk desk(cafe.PasswordNumber());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(desk.PushPort()).c_str());
  if (!cafe.Start()) {
    std::fprintf(stderr, "the stand-ins of the café did not start\n");
    return 1;
  }
  if (options.Wants("update-list") || options.Wants("together"))
    MakeUpdateFile(folder, "tolvanemonitor_update.bin", options.updateMib);
  if (options.Wants("unread-chunks") || options.Wants("together") || options.Wants("wide-lan"))
    MakeUpdateFile(folder, kChunkedUpdateFile, kChunkedUpdateMib);

  desk.Serve(voicePort, cloudPort);
  cafe.Meet(voicePort, cloudPort);
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  std::printf("%d addresses x %d connections, %d attacking processes, %ld descriptors a process\n", options.addresses,
              options.perAddress, attackers.Workers(), descriptors);
  PrintPlacement(options);
  const auto startHub = [&] { return StartHub(folder, options.hubCpus, voicePort, cafe, desk); };
  if (options.Wants("churn") || options.Wants("one-address")) {
    std::printf("\n== the hub of churn and one-address\n");
    if (const std::unique_ptr<HubChild> hub = startHub()) {
      if (options.Wants("churn")) RunChurnPhase(options, *hub, voicePort, echo.Port(), descriptors);
      if (options.Wants("one-address") && hub->Alive()) RunOneAddressPhase(options, *hub, voicePort, descriptors);
    }
  }
  SoakRig rig{options, folder, startHub, echo, attackers, cafe, desk, voicePort, cloudPort, descriptors};
  const bool hubFell = RunAttackPhases(rig);

  std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
  if (hubFell) {
    std::printf("the program folder stays for the fallen hub's logs: %s\n", folder.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
