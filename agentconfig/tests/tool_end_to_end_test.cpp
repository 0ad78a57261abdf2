// The real tool on a private X server with the GTK display, the real hub announcing itself, and
// a fake billing agent on loopback; the dialog is driven by synthetic input (xdotool).
#include "child_process.h"
#include "dialog_fixture.h"

#include <net/testing/sockets.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace agentconfig {
namespace {

using agentconfig_testing::Bytes;
using agentconfig_testing::ChildProcess;
using agentconfig_testing::FakeAgent;
using agentconfig_testing::FakeBillingInterface;
using agentconfig_testing::PrivateXServer;
using agentconfig_testing::Reply;
using agentconfig_testing::Request;
using agentconfig_testing::WaitUntil;
using loopback::FreePort;
using namespace std::chrono_literals;

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Where a control of the dialog lies in its window (pixels), from the dialog's template.
POINT ControlCentre(int id) {
  for (const DialogItemTemplate& item : ConfigDialogTemplate().items) {
    if (item.id != id) continue;
    const short height = std::wstring(item.className) == WC_COMBOBOXW ? 13 : item.cy;
    const RECT rc = DialogRectToPixels(ConfigDialogTemplate(), RECT{item.x, item.y, item.x + item.cx, item.y + height});
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  return POINT{0, 0};
}

class ToolEndToEnd : public ::testing::Test {
 protected:
  enum class ConnectAnswer { Forged, Genuine };

  void SetUp() override {
    ASSERT_FALSE(m_x.Display().empty()) << "no X server";
    m_forger = agentconfig_testing::BoundLoopbackSocket();
    m_agent = std::make_unique<FakeAgent>([this](const Request& r) { return Answer(r); });
    m_discoveryPort = FreePort(SOCK_DGRAM);
    std::filesystem::create_directories(m_hubHome / "config");
    std::ofstream(m_hubHome / "config/settings.ini")
        << "[config]\nserverip=127.0.0.1\nvoiceport=" << FreePort(SOCK_STREAM)
        << "\nmonitorport=" << FreePort(SOCK_DGRAM) << "\nvoiceendport=" << FreePort(SOCK_STREAM) << "\n";
    AfxSetConfigString(L"config", L"localip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"serverip", L"9.9.9.9");
  }

  void TearDown() override {
    close(m_forger);
    std::filesystem::remove_all(m_hubHome);
  }

  Bytes Answer(const Request& r) {
    switch (r.command) {
      case CMD_DB_STATE:
        return Reply(RESULT_DB_CONNECTED);
      case CMD_SERVER_STATE:
        return Reply(RESULT_SERVER_CONNECTED, std::nullopt, L"10.1.1.1");
      case CMD_CONNECT_SERVER: {
        package pkg(const_cast<BYTE*>(r.bytes.data()), static_cast<DWORD>(r.bytes.size()));
        wchar_t server[32] = {};
        pkg.ReadWStr32(server);
        const Bytes connected = Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, server);
        if (m_connectAnswer == ConnectAnswer::Genuine) return connected;
        agentconfig_testing::SendTo(m_forger, r.fromPort, connected);
        return Bytes{};
      }
      case CMD_TEST_CONNECTION:
        return Reply(r.command, RESULT_DB_CONNECTED);
      default:
        return Reply(r.command, RESULT_APPLIED);
    }
  }

  void StartHub() {
    m_hub = std::make_unique<ChildProcess>(
        ChildProcess::Beside("sorvanehub"), std::vector<std::string>{},
        std::map<std::string, std::string>{{"TOLVANE_HOME", m_hubHome.string()},
                                           {"TOLVANE_DISCOVERY_PORT", std::to_string(m_discoveryPort)},
                                           {"TOLVANE_CLOUD_PORT", std::to_string(FreePort(SOCK_STREAM))},
                                           {"TOLVANE_DB_PORT", std::to_string(FreePort(SOCK_STREAM))},
                                           {"TOLVANE_DISKLESS_PORT", std::to_string(FreePort(SOCK_STREAM))}});
  }

  void StartTool() {
    m_tool = std::make_unique<ChildProcess>(
        ChildProcess::Beside("tolvaneconfig"), std::vector<std::string>{},
        std::map<std::string, std::string>{{"DISPLAY", m_x.Display()},
                                           {"TOLVANE_DISPLAY", "gtk"},
                                           {"TOLVANE_HOME", m_home.path()},
                                           {"XDG_RUNTIME_DIR", m_home.path()},  // its own single-instance mutex
                                           {"TOLVANE_AGENT_PORT", std::to_string(m_agent->Port())},
                                           {"TOLVANE_AGENT_WAIT_MS", "3000"},  // the forged answer's wait
                                           {"TOLVANE_DISCOVERY_PORT", std::to_string(m_discoveryPort)}});
  }

  std::string Xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + m_x.Display() + " xdotool " + arguments + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      pclose(pipe);
    }
    return out;
  }

  // The tool's windows with the dialog's caption: the dialog first, then any message box.
  std::vector<std::string> CaptionWindows() {
    std::istringstream ids(Xdotool("search --onlyvisible --name '^计费代理配置程序$'"));
    std::vector<std::string> found;
    for (std::string id; ids >> id;) found.push_back(id);
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    return found;
  }

  void ClickControl(int id) {
    const POINT at = ControlCentre(id);
    Xdotool("mousemove --window " + m_dialog + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
  }

  // Waits for the message box, checks that it came with the text, and confirms it.
  void ConfirmMessageBox(const std::wstring& text) {
    ASSERT_TRUE(LogHas(L"CtolvaneconfigDlg::MessageBox->" + text));
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitUntil([&] { return (windows = CaptionWindows()).size() == 2; }));
    const std::string box = windows[0] == m_dialog ? windows[1] : windows[0];
    Xdotool("mousemove --window " + box + " 5 5");
    Xdotool("key Return");
    ASSERT_TRUE(WaitUntil([&] { return CaptionWindows().size() == 1; }));
  }

  bool LogHas(const std::wstring& line, std::chrono::milliseconds limit = 15s) {
    const std::string wanted = WideToUtf8(line);
    return WaitUntil(
        [&] {
          std::ifstream log(m_home / "log/tolvaneconfig.log");
          std::stringstream text;
          text << log.rdbuf();
          return text.str().find(wanted) != std::string::npos;
        },
        limit);
  }

  std::wstring ConnectAddress() {
    for (const Request& r : m_agent->Requests()) {
      if (r.command != CMD_CONNECT_SERVER) continue;
      package pkg(const_cast<BYTE*>(r.bytes.data()), static_cast<DWORD>(r.bytes.size()));
      wchar_t server[32] = {};
      pkg.ReadWStr32(server);
      return server;
    }
    return L"";
  }

  size_t CountOf(DWORD command) {
    size_t n = 0;
    for (const Request& r : m_agent->Requests()) n += r.command == command;
    return n;
  }

  std::wstring Stored(const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024];
    return AfxGetConfigString(section, key, value, 1024, L"<absent>");
  }

  merix_testing::TempHome m_home;
  std::filesystem::path m_hubHome = std::filesystem::path(m_home.path() + "-hub");
  PrivateXServer m_x;
  int m_forger = -1;
  std::atomic<ConnectAnswer> m_connectAnswer{ConnectAnswer::Forged};
  std::unique_ptr<FakeAgent> m_agent;
  WORD m_discoveryPort = 0;
  std::unique_ptr<ChildProcess> m_hub;
  std::unique_ptr<ChildProcess> m_tool;
  std::string m_dialog;
};

TEST_F(ToolEndToEnd, DialogDrivesTheAgentAndFindsTheHub) {
  StartHub();
  StartTool();
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitUntil([&] { return !(windows = CaptionWindows()).empty(); }));
  m_dialog = windows.front();

  // Both states the agent reports are shown.
  EXPECT_TRUE(LogHas(L"ShowDbState->连接数据库成功(wx2008db)"));
  EXPECT_TRUE(LogHas(L"ShowServerState->连接Qelvo服务成功(10.1.1.1)"));

  // The hub's announcement enters the server list: on loopback, where its services listen.
  const std::wstring hubAddress = L"127.0.0.1";
  EXPECT_TRUE(LogHas(L"AddServerAddress->" + hubAddress, 20s));

  // Connected, the button disconnects.
  ClickControl(IDC_CONNECT);
  ASSERT_TRUE(LogHas(L"ShowServerState->Qelvo服务器:"));
  EXPECT_EQ(CountOf(CMD_DISCONNECT_SERVER), 1u);

  // A connect answer from another port stores nothing; the agent's own answer stores "serverip".
  ClickControl(IDC_SERVER_ADDRESS);
  Xdotool("key --clearmodifiers --delay 10 End" + Repeat(" BackSpace", 40));
  Xdotool("type --clearmodifiers --delay 40 " + WideToUtf8(hubAddress));
  ClickControl(IDC_CONNECT);
  ConfirmMessageBox(L"网络超时");
  ASSERT_EQ(CountOf(CMD_CONNECT_SERVER), 1u);
  EXPECT_EQ(ConnectAddress(), hubAddress);
  EXPECT_EQ(Stored(L"config", L"serverip"), L"9.9.9.9");
  m_connectAnswer = ConnectAnswer::Genuine;
  ClickControl(IDC_CONNECT);
  ASSERT_TRUE(LogHas(L"ShowServerState->连接Qelvo服务成功(" + hubAddress + L")"));
  EXPECT_EQ(Stored(L"config", L"serverip"), hubAddress);

  // Without the billing interface Apply and Test send nothing.
  ClickControl(IDC_APPLY);
  ConfirmMessageBox(L"计费接口未启动，请先启动!");
  ClickControl(IDC_TEST);
  ConfirmMessageBox(L"计费接口未启动，请先启动!");
  EXPECT_EQ(CountOf(CMD_APPLY_SETTINGS) + CountOf(CMD_TEST_CONNECTION), 0u);

  // With it, Apply stores the form and tells the agent; Test shows the agent's answer.
  FakeBillingInterface billing(m_home.path());
  ClickControl(IDC_APPLY);
  ASSERT_TRUE(WaitUntil([&] { return CountOf(CMD_APPLY_SETTINGS) == 1; }));
  for (const wchar_t* key : {L"factory", L"type", L"linkmode", L"ip", L"port", L"user", L"pwd", L"name", L"accesspath",
                             L"system_mdw", L"nameevent"})
    EXPECT_NE(Stored(L"dbbase", key), L"<absent>") << WideToUtf8(key);
  EXPECT_EQ(Stored(L"config", L"assistport"), L"6698");
  ClickControl(IDC_TEST);
  ConfirmMessageBox(L"连接数据库成功(wx2008db)");
  EXPECT_EQ(CountOf(CMD_TEST_CONNECTION), 1u);

  // Esc ends the program.
  Xdotool("mousemove --window " + m_dialog + " 5 5");
  Xdotool("key Escape");
  EXPECT_EQ(m_tool->Wait(5s), 0);
}

}  // namespace
}  // namespace agentconfig
