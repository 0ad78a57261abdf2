#include "hub_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kStopWaitMs = 30000;

}  // namespace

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

HubChild::HubChild(const std::string& programFolder, const std::string& hubProgram,
                   const std::optional<cpu_set_t>& cpus) {
  setenv("TOLVANE_HOME", programFolder.c_str(), 1);
  char* argv[] = {const_cast<char*>(hubProgram.c_str()), nullptr};
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the tool ended before the line above
    // Before the hub starts its threads, which inherit it.
    if (cpus && sched_setaffinity(0, sizeof *cpus, &*cpus) != 0) _exit(126);
    // What the hub says when it falls stays beside its logs.
    const int errors = open((programFolder + "/" + kHubStderrFile).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(errors, 2);
    execv(argv[0], argv);
    _exit(127);
  }
}

HubChild::~HubChild() {
  if (m_pid > 0) Stop();
}

bool HubChild::Alive() {
  if (m_pid <= 0 || m_ended) return false;
  m_ended = waitpid(m_pid, &m_status, WNOHANG) == m_pid;
  return !m_ended;
}

std::string HubChild::Ending() const {
  if (!m_ended) return "it has not ended";
  if (WIFSIGNALED(m_status)) {
    const int signal = WTERMSIG(m_status);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")" +
           (WCOREDUMP(m_status) ? ", core dumped" : "");
  }
  return "exited with status " + std::to_string(WEXITSTATUS(m_status));
}

int HubChild::Stop() {
  if (Alive()) kill(m_pid, SIGTERM);
  // A hub that does not stop within its time is killed: the tool goes on to its end.
  for (int waited = 0; waited < kStopWaitMs && Alive(); waited += 20) usleep(20000);
  if (Alive()) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
  }
  m_pid = -1;
  return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}
