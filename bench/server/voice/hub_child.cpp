#include "hub_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

extern char** environ;

std::string MakeProgramFolder(const char* prefix) {
  std::string folder = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  mkdtemp(folder.data());
  setenv("TOLVANE_HOME", folder.c_str(), 1);
  return folder;
}

std::string HubProgramBesideThis() {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return self.substr(0, self.rfind('/') + 1) + "sorvanehub";
}

HubChild::HubChild(const std::string& programFolder, const std::string& hubProgram) {
  setenv("TOLVANE_HOME", programFolder.c_str(), 1);
  char* argv[] = {const_cast<char*>(hubProgram.c_str()), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&m_pid, hubProgram.c_str(), &quiet, nullptr, argv, environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&quiet);
}

HubChild::~HubChild() {
  if (m_pid > 0) Stop();
}

// The kernel's CPU clock of the process, to the nanosecond: the tick counts of /proc/PID/stat
// are a hundredth of a second apart, which a few seconds of light load barely fill.
double ProcessCpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

double HubChild::CpuSeconds() const { return ProcessCpuSeconds(m_pid); }

long HubChild::ResidentKib() const {
  std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

int HubChild::OpenDescriptors() const {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(m_pid) + "/fd", error), end;
       !error && it != end; it.increment(error))
    ++count;
  return count;
}

int HubChild::Stop() {
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
