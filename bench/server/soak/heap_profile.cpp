/*
 * Forks heaptrack against the given process and polls its log until it reports being attached, for
 * up to 120 s. The destructor then waits up to 600 s for heaptrack to end by itself before
 * terminating it.
 */
#include "heap_profile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Attaching goes through gdb, which reads the process's libraries first.
constexpr auto kAttachLimit = std::chrono::seconds(120);
// Once the process ends, heaptrack's interpreter turns what it gathered into the profile.
constexpr auto kWriteLimit = std::chrono::seconds(600);
constexpr auto kLookEvery = std::chrono::milliseconds(100);

bool Says(const std::string& log, const char* words) {
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find(words) != std::string::npos;
}

}  // namespace

HeapProfile::HeapProfile(pid_t pid, const std::string& output) : m_output(output), m_log(output + ".log") {
  const std::string pidText = std::to_string(pid);
  const char* argv[] = {"heaptrack", "-o", m_output.c_str(), "-p", pidText.c_str(), nullptr};
  const int log = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) return;
  m_heaptrack = fork();
  if (m_heaptrack == 0) {
    // The copies made by dup2 stay open across the exec, while log itself closes.
    dup2(log, 1);
    dup2(log, 2);
    execvp(argv[0], const_cast<char* const*>(argv));
    // Reached only when the exec fails; _exit skips the exit handlers and buffered output
    // inherited from the parent.
    _exit(127);
  }
  close(log);
  if (m_heaptrack < 0) return;
  const auto limit = std::chrono::steady_clock::now() + kAttachLimit;
  // waitpid gives 0 while heaptrack runs, so its early end stops the wait with m_attached false.
  while (!m_attached && std::chrono::steady_clock::now() < limit && waitpid(m_heaptrack, nullptr, WNOHANG) == 0) {
    m_attached = Says(m_log, "injection finished");
    if (!m_attached) std::this_thread::sleep_for(kLookEvery);
  }
}

HeapProfile::~HeapProfile() {
  if (m_heaptrack <= 0) return;
  const auto limit = std::chrono::steady_clock::now() + kWriteLimit;
  // If the constructor already reaped the child, waitpid gives -1 and this returns at once.
  for (; std::chrono::steady_clock::now() < limit; std::this_thread::sleep_for(kLookEvery))
    if (waitpid(m_heaptrack, nullptr, WNOHANG) != 0) return;
  kill(m_heaptrack, SIGTERM);
  waitpid(m_heaptrack, nullptr, 0);
}
