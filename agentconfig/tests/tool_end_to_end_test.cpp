// The real tool on a private desktop with the GTK display, the real hub announcing itself, and a
// fake billing agent on loopback; the dialog is driven by synthetic input (xdotool).
#include "tool_on_screen.h"

#include <atomic>

namespace agentconfig {
namespace {

using agentconfig_testing::Bytes;
using agentconfig_testing::ChildProcess;
using agentconfig_testing::FakeBillingInterface;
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

class ToolEndToEnd : public agentconfig_testing::ToolOnScreen {
 protected:
  enum class ConnectAnswer { Forged, Genuine };

  void SetUp() override {
    ToolOnScreen::SetUp();
    if (HasFatalFailure()) return;
    m_forger = agentconfig_testing::BoundLoopbackSocket();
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

  // Waits for the message box, checks that it came with the text, and confirms it.
  void ConfirmMessageBox(const std::wstring& text) {
    ASSERT_TRUE(LogHas(L"CtolvaneconfigDlg::MessageBox->" + text));
    const std::string box = WaitForMessageBox();
    ASSERT_FALSE(box.empty());
    Xdotool("mousemove --window " + box + " 5 5");
    Xdotool("key Return");
    ASSERT_TRUE(WaitUntil([&] { return CaptionWindows().size() == 1; }));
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

  std::filesystem::path m_hubHome = std::filesystem::path(m_home.path() + "-hub");
  int m_forger = -1;
  std::atomic<ConnectAnswer> m_connectAnswer{ConnectAnswer::Forged};
  std::unique_ptr<ChildProcess> m_hub;
};

TEST_F(ToolEndToEnd, DialogDrivesTheAgentAndFindsTheHub) {
  StartHub();
  StartTool([this](const Request& r) { return Answer(r); },
            {{"TOLVANE_AGENT_WAIT_MS", "3000"}});  // the forged answer's wait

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
  EXPECT_EQ(m_tool->Wait(30s), 0);  // a sanitized program checks for leaks on its way out
}

}  // namespace
}  // namespace agentconfig
