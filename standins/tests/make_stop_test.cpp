// `make run` stopped as a service manager, `timeout`, a script or a closing terminal stops it: a
// signal to make alone, make in a terminal's foreground or with no terminal at all. Make passes
// SIGTERM on to its recipe but waits for it on SIGHUP; either way every program of the run ends
// as through Ctrl-C, no port file is left and make ends of the signal it got. A terminal's Ctrl-C,
// which reaches the run and never make, still ends make with 0.
#include "script_process.h"

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using script::ReadWhole;
using script::Within;

pid_t ParentOf(pid_t pid) {
  // "pid (command) state ppid ...": the command may hold blanks, never the last ')'.
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

// A terminal's shell and the command it runs: the shell leads a session of its own and stays while
// the command runs as its child in the foreground, and after, as a terminal's shell does (a leader
// that ends hangs its terminal's foreground up). With a terminal, the session's controlling terminal
// is a pseudo-terminal whose other end the test holds.
class Session {
 public:
  Session(const std::string& command, bool terminal) {
    char name[PATH_MAX] = {};
    if (terminal) {
      m_terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (m_terminal < 0 || grantpt(m_terminal) != 0 || unlockpt(m_terminal) != 0 ||
          ptsname_r(m_terminal, name, sizeof name) != 0)
        return;
    }
    int status[2], hold[2];  // the command's status to the test; the test's end to the shell
    if (pipe2(status, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
    m_shell = fork();
    if (m_shell == 0) {
      setsid();
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // A session leader's first terminal opened becomes its controlling terminal.
      if (terminal && dup2(open(name, O_RDWR | O_CLOEXEC), STDIN_FILENO) != STDIN_FILENO) _exit(127);
      signal(SIGINT, SIG_DFL);
      const pid_t child = fork();
      if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
      }
      int ended = 0;
      waitpid(child, &ended, 0);
      const int code = script::ExitCode(ended);
      if (write(status[1], &code, sizeof code) != sizeof code) _exit(127);
      close(hold[1]);
      char none;
      while (read(hold[0], &none, 1) != 0) {
      }
      _exit(0);
    }
    close(status[1]);
    close(hold[0]);
    m_status = status[0];
    m_hold = hold[1];
  }
  ~Session() {
    for (const pid_t pid : Processes()) kill(pid, SIGKILL);
    if (m_shell > 0) {
      close(m_hold);
      waitpid(m_shell, nullptr, 0);
      close(m_status);
    }
    if (m_terminal >= 0) close(m_terminal);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Started() const { return m_shell > 0; }
  // The shell's child: the command it runs.
  pid_t Command() const {
    for (const pid_t pid : Processes())
      if (ParentOf(pid) == m_shell) return pid;
    return 0;
  }
  // Every process of the session but the shell.
  std::set<pid_t> Processes() const {
    std::set<pid_t> processes;
    if (m_shell > 0)
      for (const pid_t pid : script::AllProcesses())
        if (pid != m_shell && getsid(pid) == m_shell) processes.insert(pid);
    return processes;
  }
  // As the terminal does it: SIGINT to its foreground process group.
  void CtrlC() const { EXPECT_EQ(write(m_terminal, "\x03", 1), 1); }
  // The command's exit code as the shell tells it once the command ended; -1 before.
  int ExitCode() {
    pollfd ready{m_status, POLLIN, 0};
    if (m_exitCode < 0 && poll(&ready, 1, 0) == 1 &&
        read(m_status, &m_exitCode, sizeof m_exitCode) != sizeof m_exitCode)
      m_exitCode = -1;
    return m_exitCode;
  }

 private:
  int m_terminal = -1;
  pid_t m_shell = -1;
  int m_status = -1;
  int m_hold = -1;
  int m_exitCode = -1;
};

std::string Report(const Session& session) {
  std::string report;
  for (const pid_t pid : session.Processes()) report += script::CommandLine(pid) + "\n";
  return report;
}

struct MakeStop {
  const char* name;
  bool terminal;
  int signal;  // to make alone; 0: a Ctrl-C in the terminal
  int exitCode;
};

void PrintTo(const MakeStop& stop, std::ostream* out) { *out << stop.name; }

class MakeStopTest : public testing::TestWithParam<MakeStop> {
 protected:
  merix_testing::TempHome home;
};

TEST_P(MakeStopTest, EveryProgramOfTheRunEndsAndNoPortFileIsLeft) {
  const std::vector<script::Port> ports = script::WriteSettingsOnFreePorts(home.path());
  const fs::path output = home / "make.out";
  // The build is the test's own, which has every program; make's variables of a make that runs the
  // tests are not this one's.
  const std::string make = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make --no-print-directory -C " +
                           std::string(TOLVANE_SOURCE_DIR) + " run BUILD=" + script::BuildFolder() + " JOBS=1";
  Session session("exec " + make + " > " + output.string() + " 2>&1", GetParam().terminal);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
    for (const char* file : {"CafeDb.port", "Diskless.port", "VoiceSev.port", "CloudSev.port"})
      if (!fs::exists(home / file)) return false;
    return true;
  })) << ReadWhole(output);

  if (GetParam().signal == 0)
    session.CtrlC();
  else
    kill(session.Command(), GetParam().signal);
  EXPECT_TRUE(Within(std::chrono::seconds(60), [&] { return session.ExitCode() >= 0 && session.Processes().empty(); }))
      << ReadWhole(output) << Report(session);
  EXPECT_EQ(session.ExitCode(), GetParam().exitCode) << ReadWhole(output);
  EXPECT_NE(ReadWhole(home / "log/tolvanesev.log").find("tolvanesev: stoped.\n"), std::string::npos);
  for (const char* file : {"CafeDb.port", "Diskless.port", "VoiceSev.port", "CloudSev.port"})
    EXPECT_FALSE(fs::exists(home / file)) << file;
  for (const script::Port& p : ports)
    if (p.address) {
      EXPECT_FALSE(script::Listens(p.address, p.port)) << p.key << " listened on by:\n" << script::Listeners(p.port);
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, MakeStopTest,
                         testing::Values(MakeStop{"TermInATerminal", true, SIGTERM, 128 + SIGTERM},
                                         MakeStop{"HangUpInATerminal", true, SIGHUP, 128 + SIGHUP},
                                         MakeStop{"TermWithoutATerminal", false, SIGTERM, 128 + SIGTERM},
                                         MakeStop{"HangUpWithoutATerminal", false, SIGHUP, 128 + SIGHUP},
                                         MakeStop{"CtrlCInATerminal", true, 0, 0}),
                         [](const testing::TestParamInfo<MakeStop>& info) { return std::string(info.param.name); });

}  // namespace
