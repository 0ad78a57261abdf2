/*
 * Runs a program as a child process for the display tests and follows its output and exit. Start
 * forks with a merged environment and may put a pipe on standard output; WaitForLine gathers that
 * output in a buffer, and Ended polls for the exit without blocking. The pid and the pipe's read
 * end belong to the object until it is reaped or destroyed.
 */
#include "x_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <merix/testing/end_child.h>

extern char** environ;

namespace demo {

Child::~Child() {
  if (m_out >= 0) close(m_out);
  merix_testing::EndChild(m_pid);
}

bool Child::Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool pipeOutput) {
  // These arrays only point into the caller's strings, which outlive the exec.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The given variables replace inherited ones of the same name: the first of two would win.
  auto replaced = [&](const char* inherited) {
    // The prefix keeps its '=', so "DISPLAY=:5" replaces "DISPLAY=:0" but not "DISPLAY_X=1". Each
    // given entry therefore needs an '='.
    for (const std::string& e : extraEnv)
      if (std::string_view(inherited).starts_with(e.substr(0, e.find('=') + 1))) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) envp.push_back(*e);
  for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (pipeOutput && pipe(fds) != 0) return false;
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test, even a crashed one
    if (pipeOutput) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when the exec failed; _exit skips the exit handlers and stdio buffers copied
    // from the test process.
    _exit(127);
  }
  if (pipeOutput) {
    // While the parent held a write end, reading would never report end of file after the child
    // exits.
    close(fds[1]);
    m_out = fds[0];
  }
  return m_pid > 0;
}

int Child::Ended() {
  if (m_pid <= 0) return -1;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return -1;
  // The pid may be reused once reaped, so it is forgotten; the exit code is thus returned once,
  // and later calls give -1.
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool Child::WaitForLine(const std::string& text, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Each call searches from the start of the gathered output, so a line read during an earlier
  // wait is still found.
  size_t scanned = 0;
  for (;;) {
    for (size_t end; (end = m_output.find('\n', scanned)) != std::string::npos; scanned = end + 1)
      if (m_output.substr(scanned, end - scanned).find(text) != std::string::npos) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (m_out < 0 || left.count() <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the deadline check above.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n <= 0) return false;
    m_output.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace demo
