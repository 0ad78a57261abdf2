#include "process_stats.h"

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// The kernel's CPU clock of the process, to the nanosecond: the tick counts of /proc/PID/stat
// are a hundredth of a second apart, which a few seconds of light load barely fill.
double ProcessCpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

long ResidentKibOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

int OpenDescriptorsOf(pid_t pid) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error))
    ++count;
  return count;
}

namespace {

// One line of /proc/.../stat: "tid (name) state ..." where the name may hold spaces and
// parentheses; utime and stime are the 14th and 15th fields.
bool ReadThreadStat(const std::filesystem::path& file, ThreadCpu& thread) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  thread.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::string skipped;
  for (int field = 3; field <= 13; ++field) rest >> skipped;  // state to cmajflt
  long user = 0, system = 0;
  if (!(rest >> user >> system)) return false;
  thread.ticks = user + system;
  return true;
}

}  // namespace

std::map<pid_t, ThreadCpu> ThreadCpuTicks(pid_t pid) {
  std::map<pid_t, ThreadCpu> threads;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
       !error && it != end; it.increment(error)) {
    ThreadCpu thread;
    if (ReadThreadStat(it->path() / "stat", thread))
      threads[static_cast<pid_t>(std::stol(it->path().filename().string()))] = thread;
  }
  return threads;
}

double CpuTicksPerSecond() { return static_cast<double>(sysconf(_SC_CLK_TCK)); }
