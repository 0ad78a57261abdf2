// The seat-call road through real processes: the real hub with its plug-in, the real console on
// a private X server with the GTK display, logged on by synthetic keys, and a scripted seat on
// 127.0.0.4. The console's windows are read through its state file (what its views show).
#include "../../tests/package_bytes.h"
#include "hub_process.h"

#include <cafe_database.h>
#include <fake_db_module.h>

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <merix/testing/x_server.h>
#include <net/package.h>
#include <net/testing/sockets.h>
#include <net/text_conv.h>
#include <net/json/json_body.h>

#include <gtest/gtest.h>

#include <merix/testing/x_desk.h>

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
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using merix_testing::XDesk;
using merix_testing::XServer;
constexpr const char* kXvfb = XServer::kProgram;
constexpr DWORD kSeatIp = 0x0400007F;  // 127.0.0.4

bool Eventually(const std::function<bool()>& check, int seconds = 20) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!check()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A child process in a group of its own, ended with the test.
// Runs the program and returns its exit code; -1 when it did not end within 20 s.
int RunToEnd(const std::string& program) {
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

 private:
  pid_t m_pid = -1;
};

// The seat's side of the voice service: one TCP link from 127.0.0.4.
class ScriptedSeat {
 public:
  explicit ScriptedSeat(WORD port) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = kSeatIp;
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(ConsoleRoad, ASeatsCallsAndChatReachTheDeskAndTheDesksReplyReachesTheSeat) {
  if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  merix_testing::TempHome home;
  const std::string bin = HubProcess::ProgramBesideTest("");
  std::filesystem::copy(bin + "skin", home / "skin", std::filesystem::copy_options::recursive);

  const WORD cloudPort = loopback::FreePort(SOCK_STREAM), voicePort = loopback::FreePort(SOCK_STREAM);
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(voicePort).c_str());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(loopback::FreePort(SOCK_DGRAM)).c_str());
  AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(loopback::FreePort(SOCK_STREAM)).c_str());
  AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
  CafeDatabase cafe((home / "cafe.db").string());
  const std::wstring password = L"1234";
  const DWORD number = AfxPasswordNumber(0, u"1234", 8);
  cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(number)));
  FakeDbModule module(cafe, "127.0.0.1", 0);
  ASSERT_TRUE(module.Start());
  setenv("TOLVANE_DB_PORT", std::to_string(module.Port()).c_str(), 1);
  setenv("TOLVANE_CLOUD_PORT", std::to_string(cloudPort).c_str(), 1);
  setenv("TOLVANE_DISCOVERY_PORT", std::to_string(loopback::FreePort(SOCK_DGRAM)).c_str(), 1);
  setenv("TOLVANE_DISKLESS_PORT", std::to_string(loopback::FreePort(SOCK_STREAM)).c_str(), 1);

  HubProcess hub;
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(Eventually([&] { return ScriptedSeat(voicePort).Connected(); }, 30)) << "the voice service did not open";

  XServer x;
  ASSERT_TRUE(x.Start("1920x1080x24"));
  const std::string stateFile = home.path() + "/console.state";
  setenv("DISPLAY", x.Name().c_str(), 1);
  setenv("TOLVANE_DISPLAY", "gtk", 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  setenv("TOLVANE_STATE_FILE", stateFile.c_str(), 1);
  // Named mutexes and mappings live in the runtime folder: a folder of this test's own keeps its
  // console apart from any other console on the machine.
  std::filesystem::create_directories(home / "run");
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  Child console(bin + "tolvanemonitor", {});
  XDesk desk(x.Name());
  ASSERT_TRUE(desk.Open());

  Window logon = 0;
  ASSERT_TRUE(Eventually([&] { return (logon = desk.Find("QelvoOrvessa登录")) != 0; })) << "no logon dialog";
  desk.Click(logon, 200, 270 - 110 + 12);  // the password field
  desk.Type(Ansi(password));
  desk.Key(XK_Return);
  // Once the console has announced itself to the voice service, it gets the pushes.
  ASSERT_TRUE(Eventually([&] { return ReadFile(stateFile).find("voicelink=up\n") != std::string::npos; }))
      << "the logon did not pass";

  ScriptedSeat seat(voicePort);
  ASSERT_TRUE(seat.Connected());
  ASSERT_FALSE(seat.Ask(0xA013, "A01").empty());
  const std::string call = Ansi(L"{\"create_time\":1,\"host_name\":\"A01\",\"txt\":\"呼叫网管\"}");
  ASSERT_FALSE(seat.Ask(0xA00D, call).empty());
  ASSERT_FALSE(seat.Ask(0xA00D, call).empty());
  ASSERT_FALSE(seat.Ask(0xA012, "{\"msg_host\":\"A01\",\"msg_time\":1,\"msg_txt\":\"hello\"}").empty());

  const std::string row = "row=A01号机|3|";
  ASSERT_TRUE(Eventually([&] {
    const std::string state = ReadFile(stateFile);
    return state.find(row) != std::string::npos && state.find("|[hello]") != std::string::npos &&
           state.find("badge=1\n") != std::string::npos && state.find("alert=shown 1") != std::string::npos;
  })) << ReadFile(stateFile);

  const Window frame = desk.Find("QelvoOrvessa");
  ASSERT_NE(frame, 0u);
  Window alert = 0;  // the display maps it a little after the console shows it
  ASSERT_TRUE(Eventually([&] { return (alert = desk.Find("QelvoOrvessa ")) != 0; }));
  int lastTop = -1;  // the alert slides in; it is clicked once it stands still
  ASSERT_TRUE(Eventually([&] {
    const int top = desk.Top(alert);
    return std::exchange(lastTop, top) == top;
  }));
  desk.Click(alert, 120, 90);  // "立即查看详情": the frame shows the seat-call page
  ASSERT_TRUE(Eventually([&] { return ReadFile(stateFile).find("page=1\n") != std::string::npos; }));
  desk.Click(frame, 70, 62 + 50 + 12, 2);
  Window chat = 0;
  ASSERT_TRUE(Eventually([&] { return (chat = desk.Find("A01")) != 0; }))
      << ReadFile(stateFile) << ReadFile(home.path() + "/log/tolvanemonitor.log");
  desk.Click(chat, 400, 438 + 15);  // the input, at the end of the standard reply
  desk.Key(XK_End);
  desk.Type(" ok");
  desk.Key(XK_Return);

  std::vector<BYTE> reply = seat.Receive(15);
  ASSERT_GE(reply.size(), PACKAGE_HEADER_SIZE + 5u);
  EXPECT_EQ(U32At(reply, 8), 0xA011u);
  seat.Acknowledge(reply);
  package reader(reply.data(), static_cast<DWORD>(reply.size()));
  auto body = std::make_unique<char[]>(65536);
  reader.ReadStr65535(body.get());
  const Json::Value json = ParseJsonBody(body.get());
  EXPECT_EQ(JsonText(json, "msg_host"), "A01");
  EXPECT_EQ(JsonText(json, "msg_ip"), std::to_string(kSeatIp));
  EXPECT_EQ(JsonText(json, "msg_txt"), Ansi(L"您的请求服务台已经收到，网管马上过去将竭诚为你服务！ ok"));
  EXPECT_GT(JsonInt(json, "msg_time"), 0);

  EXPECT_TRUE(Eventually([&] {
    const std::string state = ReadFile(stateFile);
    return state.find("|【已回复】\n") != std::string::npos && state.find("badge=0\n") != std::string::npos;
  })) << ReadFile(stateFile);
  // Hidden by its close button, the console comes back when it is started a second time; the
  // second start ends.
  desk.Click(frame, 800 - 5 - 8, 3 + 8);
  ASSERT_TRUE(Eventually([&] { return desk.Find("QelvoOrvessa") == 0; }));
  EXPECT_EQ(RunToEnd(bin + "tolvanemonitor"), 0);
  EXPECT_TRUE(Eventually([&] { return desk.Find("QelvoOrvessa") != 0; }));
  for (const char* name : {"TOLVANE_DB_PORT", "TOLVANE_CLOUD_PORT", "TOLVANE_DISCOVERY_PORT", "TOLVANE_DISKLESS_PORT",
                           "DISPLAY", "TOLVANE_DISPLAY", "TOLVANE_STATE_FILE", "XDG_RUNTIME_DIR"})
    unsetenv(name);
}

}  // namespace
