/*
 * Measures a process under load and hands over the figures. ResourceWatch and RepeatedProbe each
 * run a thread from construction until Stop joins it; the watch's atomic peaks can be read
 * meanwhile, but its socket charges and the probe's vectors are plain data, to be read only after
 * the join. CpuWindow has no thread: it subtracts the readings taken at construction from those
 * taken at Close. The machine's TCP figures are parsed from text under /proc.
 */
#include "phase_watch.h"

#include <limits>

#include "latency.h"
#include "probe_link.h"
#include "socket_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr auto kSampleEvery = std::chrono::milliseconds(20);
constexpr int kSocketLookEvery = 50;  // samples
// The machine's TCP memory rises this much past its peak before the ports are looked at again.
constexpr long kPeakLookStepKib = 4 * 1024;
// Turns the kernel's page counts into KiB, taking a page as 4 KiB.
constexpr long kTcpPageKib = 4;
constexpr long kSettledTcpKib = 64 * 1024;
constexpr auto kMostSettlingWait = std::chrono::minutes(2);

}  // namespace

long MachineTcpKib() {
  std::ifstream sockstat("/proc/net/sockstat");
  for (std::string line; std::getline(sockstat, line);) {
    if (line.rfind("TCP:", 0) != 0) continue;
    // TCP: inuse N orphan N tw N alloc N mem N
    std::istringstream fields(line.substr(4));
    std::string name;
    long value = 0;
    while (fields >> name >> value)
      if (name == "mem") return value * kTcpPageKib;
  }
  return 0;
}

// An unreadable figure, 0, counts as settled. When the wait runs out, the last reading is returned
// even if it is still above the mark.
long SettledMachineTcpKib() {
  const auto start = std::chrono::steady_clock::now();
  long kib = MachineTcpKib();
  if (kib <= kSettledTcpKib) return kib;
  std::printf("   machine TCP    %.1f MiB held by sockets already closed: waiting for the kernel to free them\n",
              kib / 1024.0);
  while (kib > kSettledTcpKib && std::chrono::steady_clock::now() - start < kMostSettlingWait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kib = MachineTcpKib();
  }
  std::printf("   machine TCP    %.1f MiB after %.0f s\n", kib / 1024.0,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return kib;
}

TcpMarks MachineTcpMarks() {
  std::string text;
  std::ifstream file("/proc/sys/net/ipv4/tcp_mem");
  const char* given = std::getenv("SOAK_TCP_MEM");
  // The environment counts only where the file yields no line, and must hold three page counts as
  // the file does: "100 200 300" gives marks of 800 and 1200 KiB.
  if (!std::getline(file, text) && given) text = given;
  std::istringstream limits(text);
  long least = 0, pressure = 0, most = 0;
  if (!(limits >> least >> pressure >> most)) return {};
  return {pressure * kTcpPageKib, most * kTcpPageKib};
}

// The thread starts within the initialiser list, so m_thread must stay the last member: what the
// loop touches is then already built.
ResourceWatch::ResourceWatch(pid_t pid, long capKib, std::vector<WORD> ports)
    : m_pid(pid), m_capKib(capKib), m_thread([this, ports = std::move(ports)] {
        const int64_t start = MonotonicMicros();
        for (int sample = 0; !m_done; ++sample) {
          // A look at the sockets walks the kernel's table of them: once a second.
          if (!ports.empty() && sample % kSocketLookEvery == 0)
            m_peakPortsTcpKib = std::max(m_peakPortsTcpKib.load(), TcpKibOfPorts(ports));
          const long kib = ResidentKibOf(m_pid);
          m_peakKib = std::max(m_peakKib.load(), kib);
          m_peakFds = std::max(m_peakFds.load(), OpenDescriptorsOf(m_pid));
          const long tcpKib = MachineTcpKib();
          // The machine's peak counts every socket on it: a look then tells the process's share of it.
          if (!ports.empty() && tcpKib > m_peakTcpKib + kPeakLookStepKib) {
            // Judged against the peak of earlier samples, hence before that peak is raised below:
            // after 100 MiB a sample of 105 takes a look, one of 103 does not.
            m_portsAtMachinePeak = ChargesOfPorts(ports);
            if (m_portsAtMachinePeak)
              m_peakPortsTcpKib = std::max(m_peakPortsTcpKib.load(), m_portsAtMachinePeak->Kib());
          }
          if (tcpKib > m_peakTcpKib) {
            m_peakTcpKib = tcpKib;
            m_tcpPeakSeconds = (MonotonicMicros() - start) / 1e6;
          }
          // Stays set when the memory falls again. The watch only raises the flag; stopping the
          // load is up to its reader.
          if (m_capKib > 0 && kib > m_capKib) m_capped = true;
          std::this_thread::sleep_for(kSampleEvery);
        }
      }) {}

void ResourceWatch::Stop() {
  m_done = true;
  if (m_thread.joinable()) m_thread.join();
}

CpuWindow::CpuWindow(pid_t pid)
    : m_pid(pid),
      m_startSeconds(ProcessCpuSeconds(pid)),
      m_startMicros(MonotonicMicros()),
      m_threads(ThreadCpuTicks(pid)) {}

CpuUse CpuWindow::Close() const {
  CpuUse use;
  // The floor of a millisecond keeps a window closed at once from dividing by zero.
  const double seconds = std::max(1e-3, (MonotonicMicros() - m_startMicros) / 1e6);
  use.cores = std::max(0.0, ProcessCpuSeconds(m_pid) - m_startSeconds) / seconds;
  for (const auto& [tid, thread] : ThreadCpuTicks(m_pid)) {
    const auto before = m_threads.find(tid);
    // A thread born within the window counts from zero; one absent from the second reading is not
    // considered. At 100 ticks a second, 150 ticks over 3 s are 0.5 cores.
    const long ticks = thread.ticks - (before == m_threads.end() ? 0 : before->second.ticks);
    const double cores = ticks / CpuTicksPerSecond() / seconds;
    if (cores <= use.busiestCores) continue;
    use.busiestCores = cores;
    use.busiestName = thread.name;
  }
  return use;
}

// One pass of the loop adds one entry to each of the four parallel vectors, so an index means the
// same try in all of them; Began relies on that.
RepeatedProbe::RepeatedProbe(Attempt attempt, int everyMs, Look look)
    : m_thread([this, attempt = std::move(attempt), everyMs, look = std::move(look)] {
        const int64_t first = MonotonicMicros();
        while (!m_done) {
          std::string before = look ? look() : std::string();
          const long overflowsBefore = ListenOverflows();
          const int64_t start = MonotonicMicros();
          // Clears the reason left by the try before, which a failure that notes none would
          // otherwise repeat.
          NoteFailure({});
          const bool got = attempt();
          const int64_t took = MonotonicMicros() - start;
          m_waitMicros.push_back(took);
          m_beganMicros.push_back(start - first);
          // The trace belongs to the thread, so the attempt has to make its link on this one. An
          // attempt that makes none leaves the trace of an earlier link.
          const ConnectTrace& connect = LastConnectTrace();
          m_connectMicros.push_back(connect.micros);
          if (took >= 1000000) {
            const long overflowsAfter = ListenOverflows();
            m_slowTries.push_back({(start - first) / 1e6, connect.micros / 1e6, connect.resent, std::move(before),
                                   overflowsBefore < 0 || overflowsAfter < 0 ? -1 : overflowsAfter - overflowsBefore});
          }
          m_failures.push_back(got ? std::string() : LastFailure().empty() ? "unknown" : LastFailure());
          // The interval runs from the try's start: after 50 ms of a 200 ms interval, eight naps
          // of 20 ms follow, and after 200 ms or more none. Short naps let Stop be noticed soon.
          for (int64_t waited = took / 1000; !m_done && waited < everyMs; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

ProbeResult RepeatedProbe::Stop() {
  m_done = true;
  if (m_thread.joinable()) m_thread.join();
  return Began(0, std::numeric_limits<double>::infinity());
}

// The span includes its start but not its end, so adjoining spans never count a try twice.
ProbeResult RepeatedProbe::Began(double fromS, double untilS) const {
  ProbeResult result;
  std::vector<int64_t> waits;
  int64_t longest = -1;
  for (size_t i = 0; i < m_waitMicros.size(); ++i) {
    const double began = m_beganMicros[i] / 1e6;
    if (began < fromS || began >= untilS) continue;
    waits.push_back(m_waitMicros[i]);
    if (m_waitMicros[i] > longest) {
      longest = m_waitMicros[i];
      result.longestBeganS = began;
    }
    if (!m_failures[i].empty()) {
      ++result.failed;
      FailedTries& failures = result.failures[m_failures[i]];
      // A count of zero marks a reason just added to the map; its first try fills in the times,
      // later ones only add to the count.
      if (failures.count == 0) failures = {0, began, m_waitMicros[i] / 1e6, m_connectMicros[i] / 1e6};
      ++failures.count;
    }
  }
  result.tries = static_cast<int>(waits.size());
  for (const SlowTry& slow : m_slowTries)
    if (slow.beganS >= fromS && slow.beganS < untilS) result.slowTries.push_back(slow);
  // Must come before the percentiles, since size() - 1 would wrap round on an empty list.
  if (waits.empty()) return result;
  std::sort(waits.begin(), waits.end());
  // The rank is cut down to a whole index: of ten waits, the median is the fifth and the 99th
  // percentile the ninth.
  const auto at = [&](double share) { return waits[static_cast<size_t>(share * (waits.size() - 1))] / 1000.0; };
  result.medianMs = at(0.5);
  result.p99Ms = at(0.99);
  result.longestMs = waits.back() / 1000.0;
  return result;
}
