// The run scripts of tools/ as a person or make starts them: a child process in a process group,
// its output in a file, ended with the test; and the bounded waits and looks the tests make.
#pragma once

#include <merix/testing/process_report.h>
#include <net/testing/sockets.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace script {

inline bool Within(std::chrono::seconds limit, const std::function<bool()>& check) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// How the script meets Ctrl-C: as a terminal's foreground job, or ignoring it as a job a shell
// started in the background.
enum class Interrupt { Taken, Ignored };

// A script in the group (0: a group of its own), its output in a file; ends with the test.
inline pid_t Start(const std::string& script, const std::string& build, pid_t group, const std::string& output,
                   Interrupt interrupt = Interrupt::Taken) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, group);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGINT, interrupt == Interrupt::Taken ? SIG_DFL : SIG_IGN);
    const std::string command = "exec " + script + " " + build + " > " + output + " 2>&1";
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  setpgid(pid, group);
  return pid;
}

// Ends with SIGKILL whatever is left of a script's process group when the test ends, a failed test
// too: the script's programs outlive the script.
class GroupEnd {
 public:
  explicit GroupEnd(pid_t group) : m_group(group) {}
  ~GroupEnd() { kill(-m_group, SIGKILL); }
  GroupEnd(const GroupEnd&) = delete;
  GroupEnd& operator=(const GroupEnd&) = delete;

 private:
  pid_t m_group;
};

// Every process of the machine, by id.
inline std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> processes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) processes.push_back(std::stoi(name));
  }
  return processes;
}

// The processes of a group, by id.
inline std::set<pid_t> GroupProcesses(pid_t group) {
  std::set<pid_t> processes;
  for (const pid_t pid : AllProcesses())
    if (getpgid(pid) == group) processes.insert(pid);
  return processes;
}

inline std::string CommandLine(pid_t pid) {
  std::string command = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : command)
    if (c == '\0') c = ' ';
  return command;
}

// What each process left in the group is and does: for a wait on the group's end that ran out.
inline std::string GroupReport(pid_t group) {
  std::string report;
  for (const pid_t pid : GroupProcesses(group))
    report += CommandLine(pid) + "\n" + merix_testing::ProcessReport(pid) + "\n";
  return report;
}

// The command lines of the processes listening on the TCP port, one a line: for a port that stayed
// open, whether a program left its group or another program of the machine took the port.
inline std::string Listeners(WORD port) {
  std::set<std::string> sockets;  // as a descriptor's link names them
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      // "slot address:port remote state queues timer retransmits uid timeout inode", port and state in hex
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (state == "0A" && std::stoul(local.substr(local.rfind(':') + 1), nullptr, 16) == port)
        sockets.insert("socket:[" + inode + "]");
    }
  }
  std::string report;
  for (const pid_t pid : AllProcesses()) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
      if (sockets.count(std::filesystem::read_symlink(fd.path(), ec).string())) {
        report += CommandLine(pid) + "\n";
        break;
      }
  }
  return report.empty() ? "no process this test may see\n" : report;
}

// A waited-for status as a shell tells it: the exit code, or 128 and the signal that ended it.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

inline bool Listens(const char* address, WORD port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = loopback::Address(address, port);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  close(fd);
  return connected;
}

// A port the scripts' programs take, as its settings key names it.
struct Port {
  const char* key;
  WORD port;
  const char* address;  // where it listens; nothing for a datagram port
};

// The program folder's settings for the hub and its peers, every port a free one.
inline std::vector<Port> WriteSettingsOnFreePorts(const std::filesystem::path& folder) {
  const std::vector<Port> ports = {
      {"voiceport", loopback::FreePort(), "127.0.0.1"},
      {"cloudport", loopback::FreePort(), "127.0.0.1"},
      {"dbport", loopback::FreePort(), "127.0.0.1"},
      {"disklessport", loopback::FreePort(), "127.0.0.1"},
      {"voiceendport", loopback::FreePort(), "127.0.0.3"},
      {"monitorport", loopback::FreePort(SOCK_DGRAM), nullptr},
      {"discoveryport", loopback::FreePort(SOCK_DGRAM), nullptr},
  };
  std::filesystem::create_directories(folder / "config");
  std::ofstream settings(folder / "config/settings.ini");
  settings << "[config]\nserverip=127.0.0.1\nagentip=127.0.0.1\nvoiceendip=127.0.0.3\n";
  for (const Port& p : ports) settings << p.key << "=" << p.port << "\n";
  return ports;
}

// The folder of the programs' build, from this test's own place in it.
inline std::string BuildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

}  // namespace script
