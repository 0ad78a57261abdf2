// The console's roads through real processes: the real hub with its plug-in, the real console on
// a private desktop as a front desk's PC has (an X server with a window manager and a tray) with
// the GTK display, logged on by synthetic keys, and scripted seats. The
// console's windows are read through its state file (what its views show).
#pragma once

#include "../../tests/package_bytes.h"
#include "hub_process.h"

#include <cafe_database.h>
#include <fake_db_module.h>

#include <merix/testing/temp_home.h>
#include <net/package.h>
#include <net/testing/sockets.h>

#include <gtest/gtest.h>

#include <merix/testing/x_desk.h>
#include <merix/testing/x_desktop.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;
constexpr DWORD kSeatIp = 0x0400007F;  // 127.0.0.4
constexpr int kPageTop = 62;           // the pages' top in the console's frame

inline bool Eventually(const std::function<bool()>& check, int seconds = 20) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!check()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A child process in a group of its own, ended with the test.
// Runs the program and returns its exit code; -1 when it did not end within 20 s.
inline int RunToEnd(const std::string& program) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Child {
 public:
  Child(const std::string& program, std::vector<std::string> arguments) {
    m_pid = fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (m_pid > 0) {
      kill(-m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  pid_t Pid() const { return m_pid; }
  void Signal(int signal) { kill(m_pid, signal); }
  // The exit code once the process has ended within the seconds (its end is then taken); -1 when
  // it did not end.
  int Exit(int seconds) {
    int status = 0;
    if (m_pid <= 0 || !Eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, seconds)) return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t m_pid = -1;
};

// Synthetic input and window look-up on the private display.
using Desk = merix_testing::XDesk;

// The seat's side of the voice service: one TCP link from 127.0.0.4.
class ScriptedSeat {
 public:
  // fromIp: the peer's own loopback address (a voice end registers from one of its own too).
  explicit ScriptedSeat(WORD port, DWORD fromIp = kSeatIp) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = fromIp;
    bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~ScriptedSeat() { close(m_fd); }
  bool Connected() const { return m_connected; }

  // Sends a package with one narrow string and returns the answer.
  std::vector<BYTE> Ask(DWORD command, const std::string& text) {
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package p;
    p.Init(bytes.data(), command, 9);
    p.WriteStr(text.c_str());
    send(m_fd, bytes.data(), p.Length(), MSG_NOSIGNAL);
    return Receive(10);
  }
  // One package from the service, or nothing after the seconds.
  std::vector<BYTE> Receive(int seconds) {
    std::vector<BYTE> header(PACKAGE_HEADER_SIZE);
    if (!Read(header.data(), header.size(), seconds)) return {};
    const DWORD length = U32At(header, 4);
    if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_BUFFER_SIZE) return {};
    header.resize(length);
    if (!Read(header.data() + PACKAGE_HEADER_SIZE, length - PACKAGE_HEADER_SIZE, seconds)) return {};
    return header;
  }
  void Acknowledge(const std::vector<BYTE>& request) {
    std::vector<BYTE> ack(request.begin(), request.begin() + PACKAGE_HEADER_SIZE);
    const DWORD length = PACKAGE_HEADER_SIZE;
    std::memcpy(ack.data() + 4, &length, 4);
    send(m_fd, ack.data(), ack.size(), MSG_NOSIGNAL);
  }

 private:
  bool Read(BYTE* out, size_t count, int seconds) {
    while (count > 0) {
      pollfd wait{m_fd, POLLIN, 0};
      if (poll(&wait, 1, seconds * 1000) <= 0) return false;
      const ssize_t n = recv(m_fd, out, count, 0);
      if (n <= 0) return false;
      out += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  int m_fd;
  bool m_connected = false;
};

// The values of the state file's lines that begin with the key, in order.
inline std::vector<std::string> StateLines(const std::string& state, const std::string& key) {
  std::vector<std::string> lines;
  std::istringstream in(state);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) lines.push_back(line.substr(key.size()));
  return lines;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The hub and the console, started and logged on before each test; the console's state file is
// read with State().
class ConsoleRoad : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Roads that need more of the café set it up here, in the program folder, before the hub starts,
  // and go on once it serves.
  virtual void BeforeHub(CafeDatabase& cafe) {}
  virtual void AfterHub() {}

  std::string State() const { return ReadFile(m_stateFile); }
  std::string Log() const { return ReadFile(m_home.path() + "/log/tolvanemonitor.log"); }
  // In the frame's settings dialog: the seats' call interval typed anew, "允许客户主动与服务台发起对话"
  // switched over, saved; fails the test unless the dialog opens and closes again.
  void SaveSeatSettingsInDialog(Window frame, const std::string& interval);
  // Ends the console, or starts it again and logs on; the hub and its stores stay.
  void StopConsole();
  void StartConsole();
  // The console's exit code once it has ended by itself within the seconds; -1 when it did not.
  int ConsoleExit(int seconds = 20);
  void SignalConsole(int signal) { m_console->Signal(signal); }
  // Ends the hub: the programs lose their link to the voice service.
  void StopHub() { m_hub.reset(); }
  const merix_testing::TempHome& Home() const { return m_home; }

  std::string bin;  // the folder of the programs, with its trailing separator
  WORD voicePort = 0;
  WORD cloudPort = 0;
  WORD voiceEndPort = 0;
  std::unique_ptr<Desk> desk;

 private:
  merix_testing::TempHome m_home;
  std::string m_stateFile;
  std::unique_ptr<CafeDatabase> m_cafe;
  std::unique_ptr<FakeDbModule> m_module;
  std::unique_ptr<HubProcess> m_hub;
  std::unique_ptr<merix_testing::XDesktop> m_desktop;
  std::unique_ptr<Child> m_console;
};
