// The whole call road between real programs on one private X display: the real hub with its
// plug-in and a stand-in of the café's remote database, the real console logged on by synthetic
// keys, and the real seat client on 127.0.0.4. Both programs keep what their windows show in a
// state file; synthetic clicks drive them, a scripted peer changes the seat settings as the
// console's settings page does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <cafe_database.h>
#include <fake_db_module.h>
#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <merix/testing/x_desk.h>
#include <merix/testing/x_server.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

#include "hub_process.h"
#include "road_support.h"

namespace {

using namespace std::chrono_literals;
using road::Child;
using road::WaitUntil;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string HostName() {
  char host[128] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

class SeatConsoleRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(merix_testing::XServer::kProgram, X_OK) != 0) FAIL() << "needs Xvfb (install the CI packages)";
    ASSERT_TRUE(m_x.Start("1920x1080x24"));
    m_desk = std::make_unique<merix_testing::XDesk>(m_x.Name());
    ASSERT_TRUE(m_desk->Open());
    const std::string bin = HubProcess::ProgramBesideTest("");
    std::filesystem::copy(bin + "skin", m_home / "skin", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(m_home / "run");

    // The hub and the console share the test's program folder and its ports.
    m_voicePort = loopback::FreePort(SOCK_STREAM);
    const WORD cloudPort = loopback::FreePort(SOCK_STREAM);
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", std::to_wstring(m_voicePort).c_str());
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(loopback::FreePort(SOCK_DGRAM)).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(loopback::FreePort(SOCK_STREAM)).c_str());
    AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
    m_cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(AfxPasswordNumber(0, u"1234", 8))));
    ASSERT_TRUE(m_dbModule.Start());
    setenv("TOLVANE_DB_PORT", std::to_string(m_dbModule.Port()).c_str(), 1);
    setenv("TOLVANE_CLOUD_PORT", std::to_string(cloudPort).c_str(), 1);
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(loopback::FreePort(SOCK_DGRAM)).c_str(), 1);
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(loopback::FreePort(SOCK_STREAM)).c_str(), 1);
    m_hub = std::make_unique<HubProcess>();
    ASSERT_TRUE(m_hub->started());
    ASSERT_TRUE(WaitUntil([&] { return loopback::TcpPeer("127.0.0.1", m_voicePort).connected(); }, 30s))
        << "the voice service did not open";

    m_seatHome = m_home.path() + "/seat";
    std::filesystem::create_directories(m_seatHome + "/config");
    std::filesystem::create_directories(m_seatHome + "/run");
    std::ofstream(m_seatHome + "/config/settings.ini")
        << "[config]\nserverip=127.0.0.1\nlocalip=127.0.0.4\nvoiceport=" << m_voicePort << "\n";
    std::filesystem::create_directory_symlink(bin + "skin", m_seatHome + "/skin");
  }
  void TearDown() override {
    m_seat.reset();
    m_console.reset();
    m_hub.reset();
    for (const char* name :
         {"TOLVANE_DB_PORT", "TOLVANE_CLOUD_PORT", "TOLVANE_DISCOVERY_PORT", "TOLVANE_DISKLESS_PORT"})
      unsetenv(name);
  }

  std::vector<std::string> Display() const {
    return {"DISPLAY=" + m_x.Name(), "TOLVANE_DISPLAY=gtk", "GTK_IM_MODULE=gtk-im-context-simple"};
  }
  std::vector<std::string> SeatEnvironment() const {
    std::vector<std::string> env = Display();
    env.insert(env.end(), {"TOLVANE_HOME=" + m_seatHome, "XDG_RUNTIME_DIR=" + m_seatHome + "/run",
                           "TOLVANE_STATE_FILE=" + SeatState()});
    return env;
  }
  std::string ConsoleState() const { return m_home.path() + "/console.state"; }
  std::string SeatState() const { return m_seatHome + "/seat.state"; }
  // Waits for a whole line, or for a piece of one, of a state file.
  static bool Shows(const std::string& file, const std::string& text, std::chrono::seconds limit = 20s) {
    return WaitUntil([&] { return ReadFile(file).find(text) != std::string::npos; }, limit);
  }
  bool ConsoleShows(const std::string& line) { return Shows(ConsoleState(), line + "\n"); }
  bool SeatShows(const std::string& line, std::chrono::seconds limit = 20s) {
    return Shows(SeatState(), line + "\n", limit);
  }
  // A second start of the seat client raises the first one's call window and ends.
  void RaiseSeatCallWindow() {
    Child second({HubProcess::ProgramBesideTest("tolvaneclient")}, SeatEnvironment());
    EXPECT_EQ(0, second.Wait(10));
    ASSERT_TRUE(SeatShows("call=shown"));
  }
  Window SeatWindow() {
    Window window = 0;
    EXPECT_TRUE(WaitUntil([&] { return (window = m_desk->Find("QelvoOrvessa-客户端")) != 0; }, 10s));
    return window;
  }

  merix_testing::TempHome m_home;
  merix_testing::XServer m_x;
  CafeDatabase m_cafe{(m_home / "cafe.db").string()};
  FakeDbModule m_dbModule{m_cafe, "127.0.0.1", 0};
  std::unique_ptr<HubProcess> m_hub;
  std::unique_ptr<Child> m_console, m_seat;
  std::string m_seatHome;
  WORD m_voicePort = 0;
  std::unique_ptr<merix_testing::XDesk> m_desk;
};

TEST_F(SeatConsoleRoadTest, TheSeatsCallReachesTheDeskAndTheDesksReplyAndSettingsReachTheSeat) {
  // The console, logged on with the café's password.
  std::vector<std::string> consoleEnv = Display();
  consoleEnv.insert(consoleEnv.end(),
                    {"TOLVANE_STATE_FILE=" + ConsoleState(), "XDG_RUNTIME_DIR=" + m_home.path() + "/run"});
  m_console =
      std::make_unique<Child>(std::vector<std::string>{HubProcess::ProgramBesideTest("tolvanemonitor")}, consoleEnv);
  Window logon = 0;
  ASSERT_TRUE(WaitUntil([&] { return (logon = m_desk->Find("QelvoOrvessa登录")) != 0; }, 20s)) << "no logon dialog";
  m_desk->Click(logon, 200, 270 - 110 + 12);  // the password field
  m_desk->Type("1234");
  m_desk->Key(XK_Return);
  ASSERT_TRUE(ConsoleShows("voicelink=up")) << "the logon did not pass";
  ASSERT_TRUE(ConsoleShows("badge=0"));

  // A short wait between calls, so that the first call's wait is over before the settings change.
  loopback::TcpPeer settings("127.0.0.2", m_voicePort);
  ASSERT_TRUE(road::SaveSettings(settings, true, 5));

  m_seat = std::make_unique<Child>(std::vector<std::string>{HubProcess::ProgramBesideTest("tolvaneclient")},
                                   SeatEnvironment());
  ASSERT_TRUE(SeatShows("link=up")) << ReadFile(SeatState());
  ASSERT_TRUE(SeatShows("cooldown=温馨提示：相隔 05 秒再次呼叫")) << ReadFile(SeatState());
  Window call = SeatWindow();
  ASSERT_NE(0u, call);

  // The seat calls: the console lists it and its call tab counts one seat.
  m_desk->Click(call, 280, 127);
  const std::string host = HostName();
  ASSERT_TRUE(Shows(ConsoleState(), "row=" + host + "号机|1|")) << ReadFile(ConsoleState());
  ASSERT_TRUE(ConsoleShows("badge=1")) << ReadFile(ConsoleState());
  m_desk->Click(call, 547, 10);  // the customer closes the call window
  ASSERT_TRUE(SeatShows("call=hidden"));

  // The desk answers in its chat window.
  Window alert = 0;  // the display maps it a little after the console shows it
  ASSERT_TRUE(WaitUntil([&] { return (alert = m_desk->Find("QelvoOrvessa ")) != 0; }, 10s));
  int lastTop = -1;  // the alert slides in; it is clicked once it stands still
  ASSERT_TRUE(WaitUntil([&] { return std::exchange(lastTop, m_desk->Top(alert)) == lastTop; }, 10s));
  m_desk->Click(alert, 120, 90);  // "立即查看详情": the frame shows the seat-call page
  ASSERT_TRUE(ConsoleShows("page=1"));
  const Window frame = m_desk->Find("QelvoOrvessa");
  ASSERT_NE(0u, frame);
  m_desk->Click(frame, 70, 62 + 50 + 12, 2);
  Window deskChat = 0;
  ASSERT_TRUE(WaitUntil([&] { return (deskChat = m_desk->Find(host)) != 0; }, 10s)) << ReadFile(ConsoleState());
  m_desk->Click(deskChat, 400, 438 + 15);  // the input, at the end of the standard reply
  m_desk->Key(XK_End);
  m_desk->Type(" ok");
  m_desk->Key(XK_Return);
  ASSERT_TRUE(ConsoleShows("badge=0")) << ReadFile(ConsoleState());

  // The reply makes the seat's tray blink and counts one unread message.
  ASSERT_TRUE(SeatShows("blinking=1")) << ReadFile(SeatState());
  ASSERT_TRUE(SeatShows("unread=1")) << ReadFile(SeatState());
  // Without a notification area the customer starts the program again for the call window, whose
  // message button opens the chat with the desk's bubble.
  RaiseSeatCallWindow();
  call = SeatWindow();
  m_desk->Click(call, 135, 270);
  ASSERT_TRUE(SeatShows("chat=shown")) << ReadFile(SeatState());
  const std::string reply = "bubble=desk|您的请求服务台已经收到，网管马上过去将竭诚为你服务！ ok";
  ASSERT_TRUE(SeatShows(reply)) << ReadFile(SeatState());
  EXPECT_NE(std::string::npos, ReadFile(SeatState()).find("bubble=seat|呼叫网管\n"));
  const Window chat = SeatWindow();
  m_desk->Click(chat, 547, 10);  // its close button
  ASSERT_TRUE(SeatShows("chat=hidden"));
  EXPECT_TRUE(SeatShows("blinking=0"));
  EXPECT_TRUE(SeatShows("unread=0"));

  // Chat off and ten seconds between calls reach the seat within a heartbeat (3 s).
  ASSERT_TRUE(road::SaveSettings(settings, false, 10));
  EXPECT_TRUE(SeatShows("cooldown=温馨提示：相隔 10 秒再次呼叫", 5s)) << ReadFile(SeatState());
  EXPECT_TRUE(Shows(SeatState(), "refusal=温馨提示：禁止发送信息，", 5s)) << ReadFile(SeatState());

  // A call starts the ten seconds; a second click meanwhile calls nothing, and the message
  // button refuses.
  RaiseSeatCallWindow();
  call = SeatWindow();
  m_desk->Click(call, 280, 127);
  ASSERT_TRUE(SeatShows("callbutton=off")) << ReadFile(SeatState());
  const auto calls = [&] {
    const std::string state = ReadFile(SeatState());
    size_t n = 0;
    for (size_t at = state.find("bubble=seat|呼叫网管\n"); at != std::string::npos;
         at = state.find("bubble=seat|呼叫网管\n", at + 1))
      ++n;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return calls() == 2; }, 10s)) << ReadFile(SeatState());
  m_desk->Click(call, 135, 270);
  ASSERT_TRUE(Shows(SeatState(), "refusal=温馨提示：禁止发送信息详情")) << ReadFile(SeatState());
  m_desk->Click(call, 280, 127);
  m_desk->Click(call, 135, 270);  // a second click tells nothing new but comes after the call's
  ASSERT_TRUE(SeatShows("callbutton=off")) << ReadFile(SeatState());
  EXPECT_EQ(2u, calls());
  EXPECT_TRUE(SeatShows("chat=hidden"));
  EXPECT_NE(std::string::npos, ReadFile(SeatState()).find("cooldown=温馨提示：相隔 "));
}

}  // namespace
