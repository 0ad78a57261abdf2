// For tests on a real display: a private X server (Xvfb) on a display number it picks itself
// (-displayfd), so parallel suites never share one; it ends with the test, a killed test too.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <merix/testing/end_child.h>

#include <string>

namespace merix_testing {

class XServer {
 public:
  static constexpr const char* kProgram = "/usr/bin/Xvfb";

  XServer() = default;
  ~XServer() { EndChild(m_pid); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False when the server is not installed or does not come up.
  bool Start(const char* screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {kProgram, "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);  // the test ended before the line above
      close(fds[0]);
      execv(kProgram, const_cast<char**>(argv));
      _exit(127);
    }
    const bool spawned = m_pid > 0;
    close(fds[1]);
    std::string number;
    char c;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    m_name = ":" + number;
    return true;
  }
  const std::string& Name() const { return m_name; }

 private:
  pid_t m_pid = -1;
  std::string m_name;
};

}  // namespace merix_testing
