#pragma once
#include <sys/types.h>

#include <string>

// A fresh program folder under the temporary folder, made the program folder of this process
// (TOLVANE_HOME) and of the hub it starts.
std::string MakeProgramFolder(const char* prefix);
// The hub program in the folder of the running tool.
std::string HubProgramBesideThis();

// CPU seconds (user and system) a process has used so far.
double ProcessCpuSeconds(pid_t pid);

// The real hub as a child process in its own program folder.
class HubChild {
 public:
  HubChild(const std::string& programFolder, const std::string& hubProgram);
  ~HubChild();
  HubChild(const HubChild&) = delete;
  HubChild& operator=(const HubChild&) = delete;

  bool Running() const { return m_pid > 0; }
  // CPU seconds (user and system) the hub has used so far.
  double CpuSeconds() const;
  // Resident memory in KiB and open descriptors, from /proc.
  long ResidentKib() const;
  int OpenDescriptors() const;
  // SIGTERM, then the exit code.
  int Stop();

 private:
  pid_t m_pid = -1;
};
