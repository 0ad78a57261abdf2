// Child processes of an end-to-end test: each in a process group of its own that ends with the
// test (the group is killed by the destructor, and the kernel kills the child if the test dies).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace agentconfig_testing {

class ChildProcess {
 public:
  // keepFd: a descriptor the child keeps open under its own number (-1: none).
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {}, int keepFd = -1) {
    // Everything is made before fork: the child of a threaded process only calls exec.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid != 0) return;
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ~ChildProcess() {
    if (m_pid <= 0 || m_exited) return;
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  void Signal(int signal) { kill(m_pid, signal); }
  // The exit code, or -1 when the process has not ended within the time.
  int Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  static std::string Beside(const char* name) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/') + 1) + name;
  }

 private:
  pid_t m_pid = -1;
  bool m_exited = false;
};

// A private X server; its display number comes back through -displayfd, so that suites running
// side by side never pick the same one.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_server = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                              std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen",
                                                                       "0", "1920x1080x24", "-nolisten", "tcp"},
                                              std::map<std::string, std::string>{}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // A busy machine can take many seconds to start a server: a generous bound.
    while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) m_display = ":" + number;
  }
  const std::string& Display() const { return m_display; }

 private:
  std::unique_ptr<ChildProcess> m_server;
  std::string m_display;
};

}  // namespace agentconfig_testing
