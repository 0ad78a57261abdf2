// A private X server (Xvfb) for tests of real windows: it picks a free display number itself
// (-displayfd), so parallel suites never meet, and it never outlives the test.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace wintest {

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";

class XServer {
 public:
  bool Start(const char* screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {kXvfb, "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server never outlives the test, even a crashed one
      close(fds[0]);
      execv(kXvfb, const_cast<char**>(argv));
      _exit(127);
    }
    const bool spawned = pid_ > 0;
    close(fds[1]);
    std::string number;
    char c;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace wintest
