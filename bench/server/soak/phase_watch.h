// What the soak bench watches of a process while an attack runs: its peak memory and descriptors
// (stopping the attack at a cap, so that the bench never takes the machine's memory), the peak of
// the machine's TCP memory beside it and of its own sockets' share, its CPU by thread, and honest
// peers' waits tried again and again.
#pragma once
#include <sys/types.h>

#include <win/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_stats.h"
#include "socket_memory.h"

// The memory the machine's TCP sockets hold in the kernel (the "mem" pages of /proc/net/sockstat),
// in KiB; 0 when it cannot be read.
long MachineTcpKib();
// The same, once what earlier attacks left has gone (the kernel frees a closed socket's buffers
// only when its peer has taken them or it times out), waiting two minutes at most.
long SettledMachineTcpKib();
// Where the kernel begins to squeeze every TCP socket's memory (tcp_mem's pressure mark) and its
// limit, in KiB; 0 when they cannot be read. A network namespace of its own hides tcp_mem, which
// is the machine's: there the bench takes it from SOAK_TCP_MEM (run-in-netns.sh sets it).
struct TcpMarks {
  long pressureKib = 0, limitKib = 0;
};
TcpMarks MachineTcpMarks();

// Samples a process's resident memory and descriptors, and the machine's TCP memory, every 20 ms
// until stopped; what the kernel holds for the sockets of the process's ports every second, and
// whenever the machine's TCP memory has risen 4 MiB past its peak.
class ResourceWatch {
 public:
  // capKib: resident memory above which Capped() turns true (0: none).
  ResourceWatch(pid_t pid, long capKib, std::vector<WORD> ports = {});
  ~ResourceWatch() { Stop(); }
  ResourceWatch(const ResourceWatch&) = delete;
  ResourceWatch& operator=(const ResourceWatch&) = delete;

  void Stop();
  long PeakKib() const { return m_peakKib; }
  int PeakDescriptors() const { return m_peakFds; }
  long PeakTcpKib() const { return m_peakTcpKib; }
  long PeakPortsTcpKib() const { return m_peakPortsTcpKib; }  // -1: not known
  // The ports' share when the machine's TCP memory last rose 4 MiB past its peak; nothing when not
  // known. Once stopped.
  std::optional<SocketCharges> PortsAtMachinePeak() const { return m_portsAtMachinePeak; }
  // Seconds from the watch's start to the machine's TCP peak.
  double TcpPeakSeconds() const { return m_tcpPeakSeconds; }
  bool Capped() const { return m_capped; }

 private:
  const pid_t m_pid;
  const long m_capKib;
  std::atomic<bool> m_done{false};
  std::atomic<long> m_peakKib{0};
  std::atomic<int> m_peakFds{0};
  std::atomic<long> m_peakTcpKib{0};
  std::atomic<long> m_peakPortsTcpKib{-1};
  std::optional<SocketCharges> m_portsAtMachinePeak;  // the watch's thread until stopped
  std::atomic<double> m_tcpPeakSeconds{0};
  std::atomic<bool> m_capped{false};
  std::thread m_thread;
};

// A process's CPU over a span: in all, and of its busiest thread, in cores.
struct CpuUse {
  double cores = 0;
  double busiestCores = 0;
  std::string busiestName;
};

class CpuWindow {
 public:
  explicit CpuWindow(pid_t pid);
  CpuUse Close() const;

 private:
  const pid_t m_pid;
  const double m_startSeconds;
  const int64_t m_startMicros;
  const std::map<pid_t, ThreadCpu> m_threads;
};

// A try that waited a second or more: when it began after the first try, and how long of it went
// to the connect of its last link, with the times its opening segment was sent again.
struct SlowTry {
  double beganS = 0;
  double connectS = 0;
  int resent = 0;
  std::string before;   // what the probe's look saw just before the try
  long overflows = -1;  // connections the listening sockets dropped for a full queue meanwhile
};

// The tries that failed for one reason: how many, and when the first began (after the first try),
// how long it took in all and how long its connect.
struct FailedTries {
  int count = 0;
  double firstBeganS = 0;
  double firstTookS = 0;
  double firstConnectS = 0;
};

// How an honest peer fared: its tries, those that did not get what they asked for, the median,
// the 99th percentile and the longest wait, and the tries that waited a second or more.
struct ProbeResult {
  int tries = 0;
  int failed = 0;
  double medianMs = 0;
  double p99Ms = 0;
  double longestMs = 0;
  double longestBeganS = 0;  // after the first try
  std::vector<SlowTry> slowTries;
  std::map<std::string, FailedTries> failures;  // by why
};

// An honest peer's attempt, tried every 200 ms on a thread of its own until stopped.
class RepeatedProbe {
 public:
  using Attempt = std::function<bool()>;
  // What a slow try is to tell of the moment before it, as the server's queues.
  using Look = std::function<std::string()>;
  RepeatedProbe(Attempt attempt, int everyMs = 200, Look look = {});
  ~RepeatedProbe() { Stop(); }
  RepeatedProbe(const RepeatedProbe&) = delete;
  RepeatedProbe& operator=(const RepeatedProbe&) = delete;

  // Stops, once the attempt under way is over.
  ProbeResult Stop();
  // Once stopped: the tries begun from fromS to before untilS after the first.
  ProbeResult Began(double fromS, double untilS) const;

 private:
  std::atomic<bool> m_done{false};
  std::vector<std::string> m_failures;   // the probe's thread until it ends: why each try failed, or empty
  std::vector<int64_t> m_waitMicros;     // the same
  std::vector<int64_t> m_beganMicros;    // after the first try; the same
  std::vector<int64_t> m_connectMicros;  // the same
  std::vector<SlowTry> m_slowTries;      // the same
  std::thread m_thread;
};
