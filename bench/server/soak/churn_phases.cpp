#include "churn_phases.h"

#include "interleave.h"
#include "latency.h"
#include "phase_watch.h"

#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/sockets.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Peers spread over 127.x.y.z so that no source address runs out of ports.
std::string PeerAddress(int group, int i) {
  return "127." + std::to_string(10 + group) + "." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
}

int ConnectFrom(const std::string& from, WORD port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in source = loopback::Address(from.c_str(), 0), server = loopback::Address("127.0.0.1", port);
  const timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // The connect's own limit: an address the system turns away has its opening segments dropped.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A seat asking for its settings over one link, one request at a time.
class HonestSeat {
 public:
  explicit HonestSeat(WORD port) : m_fd(ConnectFrom("127.0.0.4", port)) {
    const int on = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    package p;
    p.Init(m_request, sizeof m_request, CMD_QUERY_CLIENTSET, 1);
    m_length = p.Length();
  }
  ~HonestSeat() { close(m_fd); }
  bool connected() const { return m_fd >= 0; }

  // count round trips, or fewer when the link fails.
  void Measure(int count, LatencySamples& samples) {
    for (int i = 0; i < count; ++i) {
      const int64_t sent = MonotonicMicros();
      if (send(m_fd, m_request, m_length, MSG_NOSIGNAL) != static_cast<ssize_t>(m_length) || !ReceiveOne()) return;
      samples.Add(MonotonicMicros() - sent);
    }
  }

 private:
  bool ReceiveOne() {
    BYTE header[PACKAGE_HEADER_SIZE];
    if (recv(m_fd, header, sizeof header, MSG_WAITALL) != static_cast<ssize_t>(sizeof header)) return false;
    std::vector<BYTE> rest(PackageLength(header) - PACKAGE_HEADER_SIZE);
    return rest.empty() || recv(m_fd, rest.data(), rest.size(), MSG_WAITALL) == static_cast<ssize_t>(rest.size());
  }

  int m_fd;
  BYTE m_request[PACKAGE_HEADER_SIZE + 8];
  DWORD m_length = 0;
};

void PrintRoundTrip(const char* server, const char* phase, LatencySamples& samples) {
  std::printf("%-4s seat %-16s round trip p50 %.3f ms  p99 %.3f ms  (%zu samples)\n", server, phase,
              samples.PercentileMs(0.50), samples.PercentileMs(0.99), samples.Count());
}

double Ratio(LatencySamples& attacked, LatencySamples& quiet) {
  const double base = quiet.PercentileMs(0.99);
  return base > 0 ? attacked.PercentileMs(0.99) / base : 0;
}

// The attack on one server: silent peers, then a storm of connects and disconnects that goes on
// (at least `churn` of them) for as long as the honest seat measures its round trips.
struct ChurnAttack {
  std::vector<int> silent;
  int churned = 0;
  double churnSeconds = 0;
};

ChurnAttack RunAttack(WORD port, const SoakOptions& options, HonestSeat& seat, LatencySamples& attacked) {
  ChurnAttack attack;
  // Silent peers: a header announcing the largest package, then nothing.
  std::vector<BYTE> header(PACKAGE_HEADER_SIZE, 0);
  std::memcpy(header.data(), &PACKAGE_MAGIC, 4);
  std::memcpy(header.data() + 4, &PACKAGE_MAX_LENGTH, 4);
  for (int i = 0; i < options.silent; ++i) {
    const int fd = ConnectFrom(PeerAddress(0, i), port);
    if (fd < 0) continue;
    send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    attack.silent.push_back(fd);
  }
  std::atomic<bool> measured{false};
  std::atomic<int> churned{0};
  const int64_t churnStart = MonotonicMicros();
  std::thread storm([&] {
    for (int i = 0; i < options.churn || !measured; ++i) {
      const int fd = ConnectFrom(PeerAddress(1, i % 50000), port);
      if (fd < 0) continue;
      close(fd);
      ++churned;
    }
  });
  seat.Measure(options.samples, attacked);
  measured = true;
  storm.join();
  attack.churned = churned;
  attack.churnSeconds = (MonotonicMicros() - churnStart) / 1e6;
  return attack;
}

void CloseAll(const std::vector<int>& fds) {
  for (int fd : fds) close(fd);
}

}  // namespace

void RunChurnPhase(const SoakOptions& options, HubChild& hub, WORD port, WORD echoPort, long descriptors) {
  std::printf("\n== churn: silent 1 MiB announcers beside a storm of connects, an honest seat's round trips\n");
  if (descriptors < options.silent + 200) {
    std::printf("   not run: %ld descriptors allowed for %d silent peers\n", descriptors, options.silent);
    return;
  }
  std::mt19937 order(std::random_device{}());
  SoakOptions round = options;
  round.samples = std::max(1, options.samples / options.rounds);
  round.churn = std::max(1, options.churn / options.rounds);
  HonestSeat echoSeat(echoPort), seat(port);
  LatencySamples echoQuiet, echoAttacked, quiet, attacked;
  for (int r = 0; r < options.rounds; ++r)
    InTurn(
        order, [&] { seat.Measure(round.samples, quiet); }, [&] { echoSeat.Measure(round.samples, echoQuiet); });
  const long idleRss = hub.ResidentKib();
  const int idleFds = hub.OpenDescriptors();

  ResourceWatch peak(hub.Pid(), 0);
  ChurnAttack attack;
  long attackRss = 0;
  for (int r = 0; r < options.rounds; ++r) {
    InTurn(
        order,
        [&] {
          CloseAll(attack.silent);  // the last round's peers stay until the hub's memory is read below
          const ChurnAttack once = RunAttack(port, round, seat, attacked);
          attackRss = hub.ResidentKib();
          attack.silent = once.silent;
          attack.churned += once.churned;
          attack.churnSeconds += once.churnSeconds;
        },
        [&] { CloseAll(RunAttack(echoPort, round, echoSeat, echoAttacked).silent); });
  }
  CloseAll(attack.silent);
  // Bounded wait for the hub to let go of every connection.
  const int64_t closedAt = MonotonicMicros();
  int afterFds = hub.OpenDescriptors();
  while (afterFds > idleFds && MonotonicMicros() - closedAt < 15000000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    afterFds = hub.OpenDescriptors();
  }
  const double settleSeconds = (MonotonicMicros() - closedAt) / 1e6;
  peak.Stop();

  std::printf("idle hub                   resident %.1f MiB, %d descriptors\n", idleRss / 1024.0, idleFds);
  std::printf("silent peers               %zu of %d connected, each announcing %u bytes\n", attack.silent.size(),
              options.silent, static_cast<unsigned>(PACKAGE_MAX_LENGTH));
  std::printf("connect storm              %d connects and disconnects in %.1f s\n", attack.churned,
              attack.churnSeconds);
  std::printf(
      "hub under attack           resident %.1f MiB at the end, peak %.1f MiB (+%.1f MiB over idle), "
      "peak %d descriptors\n",
      attackRss / 1024.0, peak.PeakKib() / 1024.0, (peak.PeakKib() - idleRss) / 1024.0, peak.PeakDescriptors());
  std::printf("after the attack           %d descriptors (idle %d) %.1f s after the peers closed\n", afterFds, idleFds,
              settleSeconds);
  PrintRoundTrip("hub", "idle", quiet);
  PrintRoundTrip("hub", "under attack", attacked);
  PrintRoundTrip("echo", "idle", echoQuiet);
  PrintRoundTrip("echo", "under attack", echoAttacked);
  std::printf("honest seat p99 ratio      hub %.2f, echo %.2f (attack / idle)\n", Ratio(attacked, quiet),
              Ratio(echoAttacked, echoQuiet));
  const double echoAttackedP99 = echoAttacked.PercentileMs(0.99);
  if (echoAttackedP99 > 0)
    std::printf("honest seat p99 under attack, hub / echo  %.2f (goal at most 2)\n",
                attacked.PercentileMs(0.99) / echoAttackedP99);
}

void RunOneAddressPhase(const SoakOptions& options, HubChild& hub, WORD port, long descriptors) {
  std::printf("\n== one-address: one address opens a flood of silent connections, then a new seat asks\n");
  const int idleFds = hub.OpenDescriptors();
  const int count = static_cast<int>(std::min<long>(options.flood, descriptors - 200));
  std::vector<int> fds;
  // Refused again and again, the address is soon turned away by the system: the flood ends there.
  for (int i = 0; i < count; ++i) {
    const int fd = ConnectFrom("127.0.0.6", port);
    if (fd < 0) break;
    fds.push_back(fd);
  }
  const int64_t start = MonotonicMicros();
  double newSeatMs = -1;  // connect and one round trip; -1 when not answered
  int held = 0;           // the hub's descriptors over idle, once the seat is answered
  {
    HonestSeat seat(port);
    LatencySamples once;
    if (seat.connected()) seat.Measure(1, once);
    if (once.Count() == 1) newSeatMs = (MonotonicMicros() - start) / 1e3;
    // Accepts go in order: with the seat answered, every connection of the flood was taken or refused.
    held = hub.OpenDescriptors() - idleFds;
  }
  CloseAll(fds);
  std::printf(
      "one address floods         %zu of %d silent connections before the system turns it away; the hub holds %d "
      "descriptors over idle, a new seat is answered in %.3f ms\n",
      fds.size(), count, held, newSeatMs);
}
