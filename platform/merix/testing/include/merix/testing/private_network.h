// Runs part of a test in a child process in a network namespace of its own, its loopback up and a
// socket's option memory (net.core.optmem_max) set as a café's kernel has it: the machine's own
// setting is never touched. As root, or in a user namespace of its own where the kernel lets an
// unprivileged process have one. Kernels before 6.9 (Debian 12's 6.1 among them) keep the option
// memory for the whole machine, so a namespace cannot have its own there.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace merix_testing {

struct PrivateNetworkRun {
  enum class Outcome { Passed, Failed, Impossible };
  Outcome outcome;
  std::string message;  // what failed, or why it could not run
};

// In the child, in its own namespace: sets the option memory of its sockets anew; false when the
// kernel keeps it for the whole machine.
inline bool SetOptionMemory(size_t bytes) {
  std::ofstream("/proc/sys/net/core/optmem_max") << bytes;
  std::ifstream limit("/proc/sys/net/core/optmem_max");
  size_t set = 0;
  return limit >> set && set == bytes;
}

namespace private_network_detail {

// In the child: false, with the reason, when it cannot have its own namespace.
inline bool Enter(size_t optionMemory, std::string& why) {
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    why = std::string("no network namespace of its own: ") + std::strerror(errno);
    return false;
  }
  const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0;
  loopback.ifr_flags |= IFF_UP;
  up = up && ioctl(control, SIOCSIFFLAGS, &loopback) == 0;
  if (control >= 0) close(control);
  if (!up) {
    why = "the namespace's loopback does not come up";
    return false;
  }
  if (!SetOptionMemory(optionMemory)) {
    why = "this kernel keeps net.core.optmem_max for the whole machine, not one per namespace";
    return false;
  }
  return true;
}

inline void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace private_network_detail

// Runs body in a child process in its own namespace; body returns what failed, empty when nothing.
inline PrivateNetworkRun InPrivateNetwork(size_t optionMemory, const std::function<std::string()>& body) {
  constexpr int kImpossible = 77;
  int report[2];
  if (pipe(report) != 0) return {PrivateNetworkRun::Outcome::Impossible, "no pipe"};
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return {PrivateNetworkRun::Outcome::Impossible, "no child process"};
  }
  if (child == 0) {
    close(report[0]);
    std::string message;
    const bool entered = private_network_detail::Enter(optionMemory, message);
    if (entered) message = body();
    private_network_detail::WriteAll(report[1], message);
    // Without the parent's exit handlers, which are the test runner's.
    _exit(!entered ? kImpossible : message.empty() ? 0 : 1);
  }
  close(report[1]);
  std::string message;
  char chunk[512];
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) message.append(chunk, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kImpossible) return {PrivateNetworkRun::Outcome::Impossible, message};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {PrivateNetworkRun::Outcome::Passed, message};
  return {PrivateNetworkRun::Outcome::Failed,
          message.empty() ? "the child ended with status " + std::to_string(status) : message};
}

}  // namespace merix_testing
