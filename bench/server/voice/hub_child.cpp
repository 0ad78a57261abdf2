#include "hub_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  if (values.size() < 13) return 0;
  return (std::stod(values[11]) + std::stod(values[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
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
