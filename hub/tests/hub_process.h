// The real hub as a child process of a test, in the test's program folder. The hub ends with
// the test even when the test is killed (its time-out, a crash): it gets SIGKILL when the
// test's thread that started it ends.
#pragma once

#include <net/testing/port_file.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class HubProcess {
 public:
  // A port file of an earlier hub of this folder must not be taken for this one's; a hub started
  // beside a running one, to be refused, leaves the running one's.
  enum class PortFiles { Forget, Leave };

  // descriptorLimit: the hub starts with this hard limit of open descriptors and a lower soft one.
  explicit HubProcess(std::vector<std::string> arguments = {}, PortFiles portFiles = PortFiles::Forget,
                      std::optional<rlim_t> descriptorLimit = {}) {
    if (portFiles == PortFiles::Forget)
      for (const char* service : {"VoiceSev", "CloudSev"}) std::filesystem::remove(PortFile(service));
    const std::string program = ProgramBesideTest("sorvanehub");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);  // the test ended before the line above
      if (descriptorLimit) {
        const rlimit limit{*descriptorLimit / 2, *descriptorLimit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
      }
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~HubProcess() {
    if (m_pid > 0 && !m_exited) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  HubProcess(const HubProcess&) = delete;
  HubProcess& operator=(const HubProcess&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  void Signal(int signal) { kill(m_pid, signal); }
  // The exit code, or -1 when the process did not end within the time.
  int Wait(int seconds = 20) {
    for (int waited = 0; waited < seconds * 20; ++waited) {
      if (!Running()) return m_exitCode;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // The port a service ("VoiceSev", "CloudSev") listens on once it has started; 0 when it does
  // not start within the limit or the hub ends first.
  WORD ServicePort(const char* service) {
    return loopback::WaitForPortFile(PortFile(service), [this] { return Running(); });
  }

  static std::string ProgramBesideTest(const char* name) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/') + 1) + name;
  }

 private:
  bool Running() {
    if (m_exited || m_pid <= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
    m_exited = true;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  static std::string PortFile(const char* service) {
    const char* home = std::getenv("TOLVANE_HOME");
    return std::string(home ? home : ".") + "/" + service + ".port";
  }

  pid_t m_pid = -1;
  bool m_exited = false;
  int m_exitCode = -1;
};
