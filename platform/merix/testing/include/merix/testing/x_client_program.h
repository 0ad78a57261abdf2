// For tests on a real display: a helper program of the desktop (window manager, tray) run on a
// private X server. It ends with the test, a killed test too.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <merix/testing/end_child.h>

#include <string>
#include <vector>

namespace merix_testing {

class XClientProgram {
 public:
  XClientProgram() = default;
  ~XClientProgram() { EndChild(m_pid); }
  XClientProgram(const XClientProgram&) = delete;
  XClientProgram& operator=(const XClientProgram&) = delete;

  // Starts the program with its arguments on the display; false when it could not be started.
  bool Start(const std::string& display, const char* program, std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);  // the test ended before the line above
      setenv("DISPLAY", display.c_str(), 1);
      execv(program, argv.data());
      _exit(127);
    }
    return m_pid > 0;
  }

 private:
  pid_t m_pid = -1;
};

}  // namespace merix_testing
