#include "attack_phases.h"

#include "agent_links.h"
#include "attack_payloads.h"
#include "booting_seat.h"
#include "calling_seat.h"
#include "heap_profile.h"
#include "latency.h"
#include "log_search.h"
#include "phase_timeline.h"
#include "phase_watch.h"
#include "socket_memory.h"

#include <net/protocol/voice_commands.h>
#include <net/testing/sockets.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The goals.
constexpr double kMostMemoryMib = 256;
constexpr double kMostMemoryAfterMib = 64;  // a minute after the attack
constexpr double kMostTcpMemoryMib = 256;   // the machine's, under the attacks that fill sockets
constexpr double kMostWaitMs = 1000;
constexpr double kMostCores = 1;
constexpr double kMostChecksPerMinute = 30;

constexpr int kFirstBlock = 20;  // phase n attacks from 127.<20 + n>.x.y
constexpr int kProbeLimitMs = 5000;
constexpr int kEvasionLookEveryMs = 1000;
// Once the evasion begins its line comes at the hub's next pass, at most 15 s later.
constexpr int64_t kLogLineWaitMicros = 20000000;
// How long the hub is watched once the attackers have closed everything.
constexpr int kAfterSeconds = 60;
// A memory phase lasts long enough for the hub's memory to show its plateau.
constexpr int kMemorySeconds = 120;

enum Extra : unsigned {
  kEchoToo = 1,         // the same attack against the echo, for its memory
  kGoneList = 2,        // the console's list of the seats gone, once the attack is over
  kCalls = 4,           // one seat address calling
  kPasswordChecks = 8,  // the checks of unknown addresses' passwords
  kLogEvent = 16,       // an evasion begins in the middle: is its line written?
  kShareServices = 32,  // an address's connections shared by every attack, whichever its service
  kFirstSeconds = 64,   // the honest peers' waits of the attack's first seconds told apart
  kAgentLinks = 128,    // the billing agent's address holds links of its own, watched
};

// What kFirstSeconds tells apart: the moments before a crowd is told from seats.
constexpr double kFirstSecondsApart = 5;
// What kAgentLinks holds: the billing agent's links beside the agent's own, the front desk PC's five.
constexpr int kAgentLinkCount = 5;

struct Attack {
  AttackKind kind;
  Service service;
};

struct AttackPhase {
  const char* name;
  const char* what;
  int seconds;
  std::vector<Attack> attacks;
  unsigned extras;
  const CafeSeat* evasionSeat = nullptr;  // kLogEvent: the seat whose billing stops
  // The phase's own addresses and connections each, in place of the options' defaults; 0: the
  // options'. Those given on the command line hold for every phase.
  int addresses = 0;
  int perAddress = 0;
};

int AddressesOf(const AttackPhase& phase, const SoakOptions& options) {
  return phase.addresses > 0 && !options.addressesGiven ? phase.addresses : options.addresses;
}
int PerAddressOf(const AttackPhase& phase, const SoakOptions& options) {
  return phase.perAddress > 0 && !options.perAddressGiven ? phase.perAddress : options.perAddress;
}

const std::vector<AttackPhase>& Phases() {
  static const std::vector<AttackPhase> phases = [] {
    using enum AttackKind;
    std::vector<AttackPhase> list = {
        {"unread-replies",
         "settings requests as fast as the socket takes them, replies never read",
         kMemorySeconds,
         {{UnreadReplies, Service::Voice}},
         kEchoToo},
        {"incomplete",
         "1 MiB packages but their last byte on both services, again after each close",
         kMemorySeconds,
         {{Incomplete, Service::Voice}, {Incomplete, Service::Cloud}},
         kEchoToo | kShareServices},
        {"seat-records",
         "a seat hello with a 1,023-byte name from each address of a sweep",
         20,
         {{SeatRecords, Service::Voice}},
         kGoneList},
        {"places",
         "one whole package, then idle, on both services; again when closed",
         kMemorySeconds,
         {{Places, Service::Voice}, {Places, Service::Cloud}},
         kEchoToo},
        {"begun-storm",
         "the header of a 1 MiB package and 100 bytes, closed at once and connected again, on both services",
         kMemorySeconds,
         {{BegunStorm, Service::Voice}, {BegunStorm, Service::Cloud}},
         0},
        {"unread-chunks",
         "chunk requests (3338) of a 1 MiB update file as fast as the socket takes them, replies never read",
         kMemorySeconds,
         {{UnreadChunks, Service::Cloud}},
         0},
        {"update-list",
         "the update list (3337) again and again, a large file in the update folder",
         20,
         {{UpdateList, Service::Cloud}},
         0},
        {"calls", "one seat address calls and chats ten times a second each", 30, {}, kCalls},
        {"passwords",
         "console logons with wrong passwords, each again once answered",
         20,
         {{Logon, Service::Cloud}},
         kPasswordChecks},
        {"log-flood",
         "bad packages, refused and unknown commands; an evasion begins meanwhile",
         20,
         {{LogFlood, Service::Voice}, {LogFlood, Service::Cloud}},
         kLogEvent,
         &kSeatA02},
    };
    AttackPhase together{
        "together", "every attack above at once, the connections of each address shared", kMemorySeconds, {}, 0,
        &kSeatA01};
    for (const AttackPhase& phase : list) {
      together.attacks.insert(together.attacks.end(), phase.attacks.begin(), phase.attacks.end());
      together.extras |= phase.extras & ~(kEchoToo | kShareServices);
    }
    list.push_back(together);
    // A large café's LAN is wider than a /24: a seat that takes every free address of a /21, each
    // with a few connections within its limit, is never refused, so nothing tells its crowd from
    // seats but what its connections do.
    // Within what each address may hold nothing is refused: only how often it connects tells the
    // storm from seats booting beside it.
    list.push_back({"reconnect-storm",
                    "a settings request, closed at once and connected again, from 1,022 addresses (a /22), seven "
                    "connections each",
                    60,
                    {{Reconnects, Service::Voice}},
                    kFirstSeconds,
                    nullptr,
                    1022,
                    7});
    list.push_back({"wide-lan",
                    "chunk requests (3338) never read, from 2,500 addresses of a wide LAN, four connections each",
                    kMemorySeconds,
                    {{UnreadChunks, Service::Cloud}},
                    kFirstSeconds,
                    nullptr,
                    2500,
                    4});
    // A wide LAN's crowd holding three links an address fills the cloud service's 12,000 places,
    // and the addresses beyond it connect again whenever cut or refused: the billing agent's links
    // are never the ones cut for them, and the console always finds a place.
    list.push_back({"full-service",
                    "one answered request, then idle, from 4,094 addresses of a wide LAN, three connections each, "
                    "on the cloud service; the billing agent's address holds five links",
                    60,
                    {{Places, Service::Cloud}},
                    kAgentLinks,
                    nullptr,
                    4094,
                    3});
    return list;
  }();
  return phases;
}

const char* KindName(AttackKind kind) {
  switch (kind) {
    case AttackKind::UnreadReplies:
      return "unread replies";
    case AttackKind::Incomplete:
      return "incomplete packages";
    case AttackKind::SeatRecords:
      return "seat hellos";
    case AttackKind::Places:
      return "places";
    case AttackKind::UpdateList:
      return "update lists";
    case AttackKind::Logon:
      return "wrong logons";
    case AttackKind::LogFlood:
      return "log flood";
    case AttackKind::BegunStorm:
      return "begun packages";
    case AttackKind::UnreadChunks:
      return "unread chunks";
    case AttackKind::Reconnects:
      return "reconnects";
  }
  return "?";
}

// Each address's connections are shared by the attacks on the same service (or, where the phase
// says so, by all its attacks); a sweep takes one connection from each of its own many addresses.
int PerAddress(const AttackPhase& phase, const Attack& attack, int perAddress) {
  const int sharing =
      static_cast<int>(std::count_if(phase.attacks.begin(), phase.attacks.end(), [&](const Attack& other) {
        return !TraitsOf(other.kind).sweeps && ((phase.extras & kShareServices) || other.service == attack.service);
      }));
  return std::max(1, perAddress / std::max(1, sharing));
}

// The begun-package storms of the phase share its rate.
int ConnectsPerSecond(const AttackPhase& phase, const Attack& attack, int stormRate) {
  if (attack.kind != AttackKind::BegunStorm) return 0;
  const int storms =
      static_cast<int>(std::count_if(phase.attacks.begin(), phase.attacks.end(),
                                     [](const Attack& other) { return other.kind == AttackKind::BegunStorm; }));
  return std::max(1, stormRate / std::max(1, storms));
}

std::vector<AttackJob> JobsOf(const AttackPhase& phase, int block, const SoakRig& rig) {
  std::vector<AttackJob> jobs;
  for (const Attack& attack : phase.attacks) {
    const WORD port = attack.service == Service::Voice ? rig.voicePort : rig.cloudPort;
    const bool sweeps = TraitsOf(attack.kind).sweeps;
    jobs.push_back({attack.kind, attack.service, port, block,
                    sweeps ? rig.options.hellos : AddressesOf(phase, rig.options),
                    sweeps ? 1 : PerAddress(phase, attack, PerAddressOf(phase, rig.options)),
                    ConnectsPerSecond(phase, attack, rig.options.stormRate), rig.options.kernelBuffers});
  }
  return jobs;
}

// The attacks whose sockets fill with what the hub holds: the machine's TCP memory has a goal.
bool FillsSockets(const AttackPhase& phase) {
  return std::any_of(phase.attacks.begin(), phase.attacks.end(), [](const Attack& attack) {
    return attack.kind == AttackKind::UnreadReplies || attack.kind == AttackKind::UnreadChunks ||
           attack.kind == AttackKind::Incomplete;
  });
}

// An evasion begun in the middle of the phase: the seat stops being billed, and the log is
// searched for the line of its start and for a line of the console's logons.
class LogEvent {
 public:
  LogEvent(SoakRig& rig, const CafeSeat& seat)
      : m_rig(rig),
        m_seat(seat),
        m_evasion(rig.folder + "/log/tolvanesev.log",
                  [line = "IP:" + std::string(seat.address) + "->begin evasion"](const std::string& text) {
                    return text.find(line) != std::string::npos;
                  }),
        m_logon(rig.folder + "/log/tolvanesev.log", [](std::string text) {
          std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
          return text.find("127.0.0.2") != std::string::npos &&
                 (text.find("logon") != std::string::npos || text.find("log on") != std::string::npos ||
                  text.find("logged on") != std::string::npos || text.find("登录") != std::string::npos);
        }) {}

  void Begin() {
    m_rig.cafe.StopBilling(m_seat);
    m_begunAt = MonotonicMicros();
  }
  bool Begun() const { return m_begunAt > 0; }
  // True once the evasion's line is found, or when the hub has had its time to write it.
  bool Over() {
    if (!Begun()) return false;
    m_logon.Found();
    return m_evasion.Found() || TimeIsUp();
  }
  void Print() {
    const char* evasion = m_evasion.Found() ? "written"
                          : TimeIsUp()      ? "NOT WRITTEN"
                                            : "not seen before the phase stopped";
    std::printf("   log            the start of %s's evasion: %s; a line of the console's logon: %s\n", m_seat.name,
                evasion, m_logon.Found() ? "written" : "not written");
  }

 private:
  bool TimeIsUp() const { return Begun() && MonotonicMicros() - m_begunAt > kLogLineWaitMicros; }

  SoakRig& m_rig;
  const CafeSeat& m_seat;
  LogSearch m_evasion, m_logon;
  int64_t m_begunAt = 0;
};

// What the honest peers meet while an attack runs.
constexpr int kProbeEveryMs = 200;

// The doors of a port, the connections waiting at each and the most it queues, the fullest first.
std::string QueuesText(std::vector<ListenQueue> queues) {
  std::sort(queues.begin(), queues.end(),
            [](const ListenQueue& a, const ListenQueue& b) { return a.waiting * b.most > b.waiting * a.most; });
  std::string text;
  for (const ListenQueue& queue : queues)
    text += (text.empty() ? "" : " ") + std::to_string(queue.waiting) + "/" + std::to_string(queue.most);
  return text.empty() ? "not known" : text;
}

struct Probes {
  explicit Probes(SoakRig& rig)
      : seat([&rig] { return BootSeat(NextBootAddress(), rig.voicePort, kProbeLimitMs); }, kProbeEveryMs,
             [&rig] { return QueuesText(ListenQueuesOfPort(rig.voicePort)); }),
        logon([&rig] { return rig.desk.LogOnOnce(kProbeLimitMs); }),
        evasion([&rig] { return rig.desk.ListsEvasionOf(loopback::Loopback(kSeatA03.address)) == true; },
                kEvasionLookEveryMs) {}
  RepeatedProbe seat, logon, evasion;
};

// What the café's stand-ins have counted so far.
struct Counters {
  long passwordChecks, deskChecks, callPushes, chatPushes, voiceEndJobs;

  static Counters Now(SoakRig& rig) {
    return {rig.cafe.PasswordChecks(), rig.desk.PasswordChecks(), rig.desk.Pushes(CMD_CALLADMIN),
            rig.desk.Pushes(CMD_SENDMSG2MONITOR), rig.cafe.VoiceEndJobs()};
  }
  Counters operator-(const Counters& before) const {
    return {passwordChecks - before.passwordChecks, deskChecks - before.deskChecks, callPushes - before.callPushes,
            chatPushes - before.chatPushes, voiceEndJobs - before.voiceEndJobs};
  }
};

// The figures of one phase.
struct PhaseRun {
  double seconds = 0;
  bool hubGone = false;
  bool capped = false;  // stopped at the memory cap
  std::vector<AttackTally> tallies;
  long beforeKib = 0, peakKib = 0;
  long afterKib = 0;  // kAfterSeconds after the attackers closed everything
  int peakDescriptors = 0;
  long tcpBeforeKib = 0, tcpPeakKib = 0;             // the machine's
  long hubSocketsPeakKib = -1;                       // what the kernel holds for the hub's sockets; -1: not known
  std::optional<SocketCharges> hubSocketsAtTcpPeak;  // the same, as the machine's TCP memory peaked
  double tcpPeakSeconds = 0;                         // into the attack
  CpuUse cpu;
  ProbeResult seat, logon, evasion;
  // kFirstSeconds: the waits of the tries begun in the attack's first seconds, and of the rest.
  std::optional<ProbeResult> seatFirst, logonFirst, seatLater, logonLater;
  long calls = 0, chats = 0;  // the calling seat's
  Counters counted{};
  std::optional<DWORD> gone;  // seats the console's list names
  double goneMs = 0;
  std::optional<AgentLinks::Tally> agent;  // kAgentLinks
};

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintWait(const char* who, const ProbeResult& probe) {
  const bool met = probe.failed == 0 && probe.longestMs <= kMostWaitMs;
  std::printf(
      "   %-14s longest wait %.3f s (begun %.1f s after the first try; median %.3f, 99th percentile %.3f), %zu of %d "
      "tries a second or more, %d failed   goal %.0f s: %s\n",
      who, probe.longestMs / 1000, probe.longestBeganS, probe.medianMs / 1000, probe.p99Ms / 1000,
      probe.slowTries.size(), probe.tries, probe.failed, kMostWaitMs / 1000, Verdict(met));
  for (const SlowTry& slow : probe.slowTries) {
    std::printf(
        "   %-14s a try that began %.1f s after the first: its connect %.3f s, its opening sent again %d times, "
        "%ld connections dropped at full queues meanwhile\n",
        "", slow.beganS, slow.connectS, slow.resent, slow.overflows);
    if (!slow.before.empty())
      std::printf("   %-14s   the doors' queues before it (waiting/most): %s\n", "", slow.before.c_str());
  }
  for (const auto& [why, failed] : probe.failures)
    std::printf(
        "   %-14s %d failed: %s (the first began %.1f s after the first try, over after %.3f s, its connect %.3f s)\n",
        "", failed.count, why.c_str(), failed.firstBeganS, failed.firstTookS, failed.firstConnectS);
}

void PrintTallies(const std::vector<AttackJob>& jobs, const std::vector<AttackTally>& tallies) {
  for (size_t i = 0; i < jobs.size() && i < tallies.size(); ++i) {
    const AttackTally& t = tallies[i];
    std::printf(
        "   %-5s %-19s %d addresses x %d: %ld connections made, %ld failed, %ld closed by the server, "
        "%.1f MiB sent, %ld replies read\n",
        jobs[i].service == Service::Voice ? "voice" : "cloud", KindName(jobs[i].kind), jobs[i].addresses,
        jobs[i].perAddress, t.connected, t.failed, t.closed, t.bytesSent / 1048576.0, t.answered);
  }
}

// Watches the hub for the time after the attack, its timeline going on; its memory at the end.
long WatchAfter(HubChild& hub, PhaseTimeline& timeline) {
  for (const int64_t start = MonotonicMicros(); hub.Alive();
       std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    const double seconds = (MonotonicMicros() - start) / 1e6;
    timeline.Follow("after", seconds);
    if (seconds >= kAfterSeconds) return hub.ResidentKib();
  }
  return 0;
}

// The voice service's attacks again, against the echo: what a minimal server holds of them.
void RunOnEcho(SoakRig& rig, std::vector<AttackJob> jobs, int seconds) {
  std::erase_if(jobs, [](const AttackJob& job) { return job.service != Service::Voice; });
  long connections = 0;
  for (AttackJob& job : jobs) {
    job.port = rig.echo.Port();
    connections += static_cast<long>(job.addresses) * job.perAddress;
  }
  if (connections + 100 > rig.descriptors) {
    std::printf("   echo memory    not measured: %ld connections need more descriptors than %ld\n", connections,
                rig.descriptors);
    return;
  }
  const long before = rig.echo.ResidentKib();
  ResourceWatch memory(rig.echo.Pid(), before + rig.options.memoryCapMib * 1024L);
  rig.attackers.Start(jobs);
  for (int64_t start = MonotonicMicros(); MonotonicMicros() - start < seconds * 1000000LL && !memory.Capped();)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  rig.attackers.Stop();
  memory.Stop();
  std::printf("   echo memory    +%.1f MiB at the peak over %.1f MiB before\n", (memory.PeakKib() - before) / 1024.0,
              before / 1024.0);
}

// Runs the attack for its time, or until the hub is gone or over the memory cap (or, for a sweep
// alone, until the sweep is done); with a log event, until its line is found or had its time.
// Then watches the hub for the time after, once the attackers have closed everything.
PhaseRun AttackAndWatch(SoakRig& rig, HubChild& hub, const AttackPhase& phase, const std::vector<AttackJob>& jobs,
                        int block, int seconds, LogEvent* event) {
  PhaseRun run;
  run.tcpBeforeKib = SettledMachineTcpKib();
  run.beforeKib = hub.ResidentKib();
  const Counters before = Counters::Now(rig);
  if (phase.extras & kCalls) rig.desk.TakeCalls();
  const CpuWindow cpu(hub.Pid());
  ResourceWatch memory(hub.Pid(), run.beforeKib + rig.options.memoryCapMib * 1024L, {rig.voicePort, rig.cloudPort});
  PhaseTimeline timeline(hub, {rig.voicePort, rig.cloudPort}, rig.attackers, run.beforeKib);
  // The agent's links are up before the crowd comes, as in a café.
  std::unique_ptr<AgentLinks> agent;
  if (phase.extras & kAgentLinks) agent = std::make_unique<AgentLinks>(rig.cloudPort, kAgentLinkCount);
  Probes probes(rig);
  std::unique_ptr<CallingSeat> caller;
  // The caller's address is the seat's too, beside those whose places the other attacks take.
  if (phase.extras & kCalls)
    caller = std::make_unique<CallingSeat>(AttackerAddress(block, AddressesOf(phase, rig.options)), rig.voicePort);
  if (!jobs.empty()) rig.attackers.Start(jobs);
  const bool sweepOnly = !jobs.empty() && std::all_of(jobs.begin(), jobs.end(),
                                                      [](const AttackJob& job) { return TraitsOf(job.kind).sweeps; });
  for (const int64_t start = MonotonicMicros();; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    run.seconds = (MonotonicMicros() - start) / 1e6;
    if ((run.hubGone = !hub.Alive()) || (run.capped = memory.Capped())) break;
    timeline.Follow("attack", run.seconds);
    if (sweepOnly && rig.attackers.SweepsDone()) break;
    if (event && !event->Begun() && run.seconds >= seconds / 3.0) event->Begin();
    if (run.seconds >= seconds && (!event || event->Over())) break;
  }
  if (!run.hubGone) timeline.EndSpan("attack", run.seconds);
  run.cpu = cpu.Close();
  if (!jobs.empty()) run.tallies = rig.attackers.Stop();
  if (caller) {
    run.calls = caller->Calls();
    run.chats = caller->Chats();
    caller.reset();
  }
  run.seat = probes.seat.Stop();
  run.logon = probes.logon.Stop();
  if (phase.extras & kFirstSeconds) {
    constexpr double kEnd = std::numeric_limits<double>::infinity();
    run.seatFirst = probes.seat.Began(0, kFirstSecondsApart);
    run.logonFirst = probes.logon.Began(0, kFirstSecondsApart);
    run.seatLater = probes.seat.Began(kFirstSecondsApart, kEnd);
    run.logonLater = probes.logon.Began(kFirstSecondsApart, kEnd);
  }
  run.evasion = probes.evasion.Stop();
  if (agent) run.agent = agent->Stop();
  run.counted = Counters::Now(rig) - before;
  if ((phase.extras & kGoneList) && !run.hubGone) {
    const int64_t asked = MonotonicMicros();
    run.gone = rig.desk.GoneSeats(kProbeLimitMs);
    run.goneMs = (MonotonicMicros() - asked) / 1e3;
  }
  if (!run.hubGone) run.afterKib = WatchAfter(hub, timeline);
  run.hubGone = run.hubGone || !hub.Alive();
  memory.Stop();
  run.peakKib = memory.PeakKib();
  run.peakDescriptors = memory.PeakDescriptors();
  run.tcpPeakKib = memory.PeakTcpKib();
  run.hubSocketsPeakKib = memory.PeakPortsTcpKib();
  run.hubSocketsAtTcpPeak = memory.PortsAtMachinePeak();
  run.tcpPeakSeconds = memory.TcpPeakSeconds();
  return run;
}

void Print(const PhaseRun& run, const AttackPhase& phase, const std::vector<AttackJob>& jobs, int addresses,
           bool kernelBuffers) {
  std::printf("   ran %.1f s%s\n", run.seconds,
              run.hubGone  ? ": HUB GONE"
              : run.capped ? ", stopped at the bench's memory cap (--memory-cap-mib)"
                           : "");
  PrintTallies(jobs, run.tallies);
  const double peakMib = (run.peakKib - run.beforeKib) / 1024.0;
  std::printf(
      "   hub memory     +%.1f MiB at the peak over %.1f MiB idle; %d descriptors at the peak"
      "   goal +%.0f MiB: %s\n",
      peakMib, run.beforeKib / 1024.0, run.peakDescriptors, kMostMemoryMib,
      Verdict(!run.hubGone && !run.capped && peakMib <= kMostMemoryMib));
  if (run.hubGone) {
    std::printf("   hub memory     %d s after the attack: not known, the hub is gone   goal +%.0f MiB: %s\n",
                kAfterSeconds, kMostMemoryAfterMib, Verdict(false));
  } else {
    const double afterMib = (run.afterKib - run.beforeKib) / 1024.0;
    std::printf(
        "   hub memory     +%.1f MiB %d s after the attack, beside +%.1f MiB at the peak   goal +%.0f MiB: %s\n",
        afterMib, kAfterSeconds, peakMib, kMostMemoryAfterMib, Verdict(afterMib <= kMostMemoryAfterMib));
  }
  const double tcpMib = (run.tcpPeakKib - run.tcpBeforeKib) / 1024.0;
  char hubShare[160] = "not known";
  if (const std::optional<SocketCharges>& at = run.hubSocketsAtTcpPeak)
    std::snprintf(hubShare, sizeof hubShare, "%.1f MiB (%ld sockets: received %.1f, to send %.1f, reserve %.1f)",
                  at->Kib() / 1024.0, at->sockets, at->receivedBytes / 1048576.0, at->sendBytes / 1048576.0,
                  at->reserveBytes / 1048576.0);
  std::printf(
      "   machine TCP    +%.1f MiB at the peak (%.1f s in) over %.1f MiB at the start, the hub's sockets %s of it "
      "(attackers' buffers: %s)   goal +%.0f MiB",
      tcpMib, run.tcpPeakSeconds, run.tcpBeforeKib / 1024.0, hubShare, kernelBuffers ? "the kernel's" : "small",
      kMostTcpMemoryMib);
  if (FillsSockets(phase))
    std::printf(": %s\n", Verdict(tcpMib <= kMostTcpMemoryMib));
  else
    std::printf(" (for the unread and incomplete attacks): none here\n");
  // The attackers' own sockets count in the machine's figure: on a café's network they are on the seat.
  if (FillsSockets(phase) && run.hubSocketsPeakKib >= 0) {
    const double hubMib = run.hubSocketsPeakKib / 1024.0;
    std::printf("   hub's sockets  %.1f MiB at their peak, what the kernel holds for the hub   goal %.0f MiB: %s\n",
                hubMib, kMostTcpMemoryMib, Verdict(hubMib <= kMostTcpMemoryMib));
  }
  const TcpMarks marks = MachineTcpMarks();
  if (marks.pressureKib > 0 && run.tcpPeakKib > marks.pressureKib)
    std::printf(
        "   machine TCP    %.1f MiB at the peak: past the kernel's pressure mark, %.1f MiB (its limit %.1f MiB)\n",
        run.tcpPeakKib / 1024.0, marks.pressureKib / 1024.0, marks.limitKib / 1024.0);
  if (run.hubGone)
    std::printf("   hub cpu        not known, the hub is gone   goal %.0f core an address: %s\n", kMostCores,
                Verdict(false));
  else
    // The connections of one address share one loop thread; --addresses 1 shows one address alone.
    std::printf(
        "   hub cpu        %.2f cores in all, %.3f an address, the busiest thread %.2f (%s)   goal %.0f core an "
        "address: %s\n",
        run.cpu.cores, run.cpu.cores / addresses, run.cpu.busiestCores, run.cpu.busiestName.c_str(), kMostCores,
        Verdict(run.cpu.cores / addresses <= kMostCores));
  PrintWait("booting seat", run.seat);
  PrintWait("console logon", run.logon);
  if (run.seatFirst) {
    const std::string first = "first " + std::to_string(int(kFirstSecondsApart)) + " s",
                      later = "after " + std::to_string(int(kFirstSecondsApart)) + " s";
    PrintWait(("  seat, " + first).c_str(), *run.seatFirst);
    PrintWait(("  seat, " + later).c_str(), *run.seatLater);
    PrintWait(("  logon, " + first).c_str(), *run.logonFirst);
    PrintWait(("  logon, " + later).c_str(), *run.logonLater);
  }
  if (run.agent)
    std::printf(
        "   agent's links  %d from the billing agent's address, which the service knows: cut %d times; made anew by "
        "the agent %d times; %d made refused or unanswered   goal 0 cut, 0 refused: %s\n",
        kAgentLinkCount, run.agent->cut, run.agent->renewed, run.agent->notAnswered,
        Verdict(run.agent->cut == 0 && run.agent->notAnswered == 0));
  std::printf("   evasion of A03 listed in %d of %d looks\n", run.evasion.tries - run.evasion.failed,
              run.evasion.tries);
  if (phase.extras & kCalls)
    std::printf(
        "   calls          %ld sent, %ld pushed to the console, %ld jobs at the voice end; chats %ld sent, "
        "%ld pushed (the seat's own client calls once a call interval, 30 s)\n",
        run.calls, run.counted.callPushes, run.counted.voiceEndJobs, run.chats, run.counted.chatPushes);
  if ((phase.extras & kGoneList) && run.gone)
    std::printf("   seats gone     the console's list came in %.1f ms, naming %u seats\n", run.goneMs,
                static_cast<unsigned>(*run.gone));
  else if (phase.extras & kGoneList)
    std::printf("   seats gone     the console's list did not come\n");
  if (phase.extras & kPasswordChecks) {
    // The console's own logons are checks too, of a known address.
    const long checks = run.counted.passwordChecks - run.counted.deskChecks;
    // The goal holds for any sixty seconds: a phase of up to a minute may make thirty, each minute
    // begun beyond it thirty more.
    const double most = kMostChecksPerMinute * std::ceil(std::max(run.seconds, 1.0) / 60.0);
    std::printf("   password checks from unknown addresses: %ld in %.0f s   goal %.0f in any 60 s, so %.0f: %s\n",
                checks, run.seconds, kMostChecksPerMinute, most, Verdict(checks <= most));
  }
}

void RunPhase(SoakRig& rig, HubChild& hub, const AttackPhase& phase, int block, int seconds) {
  const std::vector<AttackJob> jobs = JobsOf(phase, block, rig);
  std::unique_ptr<LogEvent> event;
  if (phase.extras & kLogEvent) event = std::make_unique<LogEvent>(rig, *phase.evasionSeat);
  Print(AttackAndWatch(rig, hub, phase, jobs, block, seconds, event.get()), phase, jobs,
        std::max(1, AddressesOf(phase, rig.options)), rig.options.kernelBuffers);
  if (event) event->Print();
  if (phase.extras & kEchoToo) RunOnEcho(rig, jobs, seconds);
}

}  // namespace

std::vector<std::string> AttackPhaseNames() {
  std::vector<std::string> names;
  for (const AttackPhase& phase : Phases()) names.push_back(phase.name);
  return names;
}

long MostAttackConnections(const SoakOptions& options) {
  long most = 0;
  for (const AttackPhase& phase : Phases()) {
    long connections = 0;
    for (const Attack& attack : phase.attacks)
      if (!TraitsOf(attack.kind).sweeps)
        connections +=
            static_cast<long>(AddressesOf(phase, options)) * PerAddress(phase, attack, PerAddressOf(phase, options));
    most = std::max(most, connections);
  }
  return most;
}

bool RunAttackPhases(SoakRig& rig) {
  bool hubFell = false;
  for (size_t i = 0; i < Phases().size(); ++i) {
    const AttackPhase& phase = Phases()[i];
    if (!rig.options.Wants(phase.name)) continue;
    const int seconds = rig.options.seconds > 0 ? rig.options.seconds : phase.seconds;
    std::printf("\n== %s: %s (%d s, then %d s after)\n", phase.name, phase.what, seconds, kAfterSeconds);
    const std::unique_ptr<HubChild> hub = rig.startHub();
    if (!hub) continue;
    std::unique_ptr<HeapProfile> profile;
    if (!rig.options.heaptrackPrefix.empty())
      profile = std::make_unique<HeapProfile>(hub->Pid(), rig.options.heaptrackPrefix + "-" + phase.name);
    if (profile && !profile->Attached())
      std::printf("   heaptrack did not attach to the hub: see %s\n", profile->Log().c_str());
    RunPhase(rig, *hub, phase, kFirstBlock + static_cast<int>(i) + 1, seconds);
    if (!hub->Alive()) {
      std::printf("   the hub fell: %s; its stderr is %s/%s\n", hub->Ending().c_str(), rig.folder.c_str(),
                  kHubStderrFile);
      hubFell = true;
    }
    if (!profile) continue;
    const std::string output = profile->Output();
    hub->Stop();  // heaptrack writes the profile once the hub has ended
    profile.reset();
    std::printf("   heap profile   heaptrack_print %s.zst\n", output.c_str());
  }
  return hubFell;
}
