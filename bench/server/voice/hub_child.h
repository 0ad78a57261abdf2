#pragma once
#include <sched.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "process_stats.h"

// The file of the hub's program folder that takes what the hub writes to stderr.
inline constexpr const char* kHubStderrFile = "hub-stderr.log";

// A fresh program folder under the temporary folder, made the program folder of this process
// (TOLVANE_HOME) and of the hub it starts.
std::string MakeProgramFolder(const char* prefix);
// The hub program in the folder of the running tool.
std::string HubProgramBesideThis();

// The real hub as a child process in its own program folder, on the CPUs given (else where the
// kernel puts it). It ends with the thread that made it, however that thread's process ends (its
// parent-death signal).
class HubChild {
 public:
  HubChild(const std::string& programFolder, const std::string& hubProgram,
           const std::optional<cpu_set_t>& cpus = std::nullopt);
  ~HubChild();
  HubChild(const HubChild&) = delete;
  HubChild& operator=(const HubChild&) = delete;

  // False once the hub has ended, by itself or killed.
  bool Alive();
  pid_t Pid() const { return m_pid; }
  // CPU seconds (user and system) the hub has used so far.
  double CpuSeconds() const { return ProcessCpuSeconds(m_pid); }
  // Resident memory in KiB and open descriptors, from /proc.
  long ResidentKib() const { return ResidentKibOf(m_pid); }
  int OpenDescriptors() const { return OpenDescriptorsOf(m_pid); }
  // How the hub ended (its exit status or the signal), once Alive() has said it has.
  std::string Ending() const;
  // SIGTERM, then the exit code; SIGKILL (and -1) when it does not end within 30 s.
  int Stop();

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = 0;
};
