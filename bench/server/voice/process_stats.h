// What /proc tells of a child process of a load tool: its memory, descriptors and CPU.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>

// CPU seconds (user and system) a process has used so far.
double ProcessCpuSeconds(pid_t pid);
// Resident memory in KiB (0 once the process is gone) and open descriptors.
long ResidentKibOf(pid_t pid);
int OpenDescriptorsOf(pid_t pid);

// CPU ticks (user and system) of each thread of a process, by thread id, with the thread's name.
struct ThreadCpu {
  std::string name;
  long ticks = 0;
};
std::map<pid_t, ThreadCpu> ThreadCpuTicks(pid_t pid);
// Ticks of the kernel's CPU clock per second (/proc/<pid>/task/<tid>/stat counts in them).
double CpuTicksPerSecond();
