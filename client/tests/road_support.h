// Helpers of the road tests between real programs: child processes with their own environment,
// shell commands and bounded waits.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <merix/testing/process_report.h>
#include <merix/testing/shell.h>
#include <net/json/json_body.h>
#include <net/protocol/monitor_options.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/packages.h>
#include <net/testing/tcp_peer.h>

namespace road {

using namespace std::chrono_literals;

// A child process with extra environment; killed at the end unless it ended.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);  // the first of a name wins
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    for (std::string& s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (posix_spawnp(&m_pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGTERM);
      if (Wait(5) < 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
      }
    }
  }
  bool started() const { return m_pid > 0; }
  void Signal(int signal) { kill(m_pid, signal); }
  std::string Report() const { return m_ended ? "the process has ended" : merix_testing::ProcessReport(m_pid); }
  // The exit code, or -1 when it did not end within the time.
  int Wait(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
};

inline std::string Shell(const std::string& command) { return merix_testing::ShellOutput(command); }

template <class P>
bool WaitUntil(P condition, std::chrono::seconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

// Changes the seat settings through the voice service as the console's settings page does: the
// service's other settings are read and saved again unchanged. True when the save is accepted.
inline bool SaveSettings(loopback::TcpPeer& console, bool chat, int interval) {
  const loopback::Bytes current = console.Exchange(loopback::Request(CMD_QUERY_SYSSET));
  // The reply holds a count (1 when the service has its settings) and the settings JSON.
  if (current.size() <= 44 || loopback::U32At(current, 20) != 0 || loopback::U32At(current, 40) != 1) return false;
  MonitorOptions options = ParseSettingsJson(ParseJsonBody(loopback::NarrowAt(current, 44)));
  options.arrowtalk = chat;
  options.callinterval = interval;
  std::string json;
  BuildSettingsJson(options, json);
  const loopback::Bytes reply = console.Exchange(loopback::JsonRequest(CMD_SAVE_SYSSET, json));
  return reply.size() >= 40 && loopback::U32At(reply, 20) == 0;
}

}  // namespace road
