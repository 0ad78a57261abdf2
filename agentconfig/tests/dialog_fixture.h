// Runs the configuration dialog on a window thread of its own, on the headless display, against
// a fake billing agent on loopback; the test drives it with window messages from its own thread.
#pragma once

#include "config_dialog.h"
#include "dialog_resources.h"
#include "fake_agent.h"

#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <win/common_dialogs.h>
#include <win/controls.h>
#include <win/display.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace agentconfig_testing {

using namespace std::chrono_literals;

// Polls a condition another thread makes true (bounded).
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The process name the tool takes for the billing interface in this test: one of its own, so that
// suites running side by side (on one machine, in several builds) do not see each other's.
inline std::string BillingInterfaceName() { return "sorvane" + std::to_string(getpid() % 10000000); }

// A process with that name. It ends with the test.
class FakeBillingInterface {
 public:
  explicit FakeBillingInterface(const std::filesystem::path& folder) {
    const std::string name = BillingInterfaceName();
    const std::filesystem::path program = folder / name;
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>("600"), nullptr};
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execv(path.c_str(), argv);
      _exit(127);
    }
    WaitUntil([&] {
      std::ifstream comm("/proc/" + std::to_string(m_pid) + "/comm");
      std::string shown;
      return std::getline(comm, shown) && shown == name;
    });
  }
  ~FakeBillingInterface() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }

 private:
  pid_t m_pid;
};

class ObservedDialog : public agentconfig::CtolvaneconfigDlg {
 public:
  std::promise<HWND> shown;
  // The PC's addresses as the test gives them; none given: the machine's own.
  std::optional<std::vector<DWORD>> hostAddresses;
  std::vector<DWORD> HostAddresses() override {
    return hostAddresses ? *hostAddresses : CtolvaneconfigDlg::HostAddresses();
  }
  void ForgetServersAfter(std::chrono::milliseconds silence) {
    m_discoveredServers = agentconfig::DiscoveredServers(agentconfig::kMaxServers, silence);
  }
  BOOL OnInitDialog() override {
    const BOOL result = CtolvaneconfigDlg::OnInitDialog();
    shown.set_value(m_hWnd);
    return result;
  }
};

class DialogTest : public ::testing::Test {
 protected:
  using Handler = FakeAgent::Handler;

  void SetUp() override {
    win::UseDisplay(win::DisplayKind::Headless);
    AfxSetConfigString(L"config", L"localip", L"127.0.0.1");
    setenv("TOLVANE_BILLING_INTERFACE", BillingInterfaceName().c_str(), 1);
    m_discoveryPort = FreeUdpPort();
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(m_discoveryPort).c_str(), 1);
  }

  void TearDown() override {
    Close();
    unsetenv("TOLVANE_AGENT_WAIT_MS");
    unsetenv("TOLVANE_BILLING_INTERFACE");
    unsetenv("TOLVANE_AGENT_PORT");
    unsetenv("TOLVANE_DISCOVERY_PORT");
  }

  // The agent's answer is given up after that time instead of five minutes.
  static void WaitForAnswersAtMost(std::chrono::milliseconds limit) {
    setenv("TOLVANE_AGENT_WAIT_MS", std::to_string(limit.count()).c_str(), 1);
  }

  // The agent answers the state queries "not connected" unless the handler says otherwise.
  void Open(Handler handler = nullptr) {
    m_agent = std::make_unique<FakeAgent>([handler](const Request& r) {
      if (handler) return handler(r);
      if (r.command == 0xB04 || r.command == 0xB0B) return Reply(r.command);
      return Reply(r.command, RESULT_OF(r.command));
    });
    setenv("TOLVANE_AGENT_PORT", std::to_string(m_agent->Port()).c_str(), 1);
    std::promise<HWND> shown;
    auto ready = shown.get_future();
    m_ui = std::thread([this, shown = std::move(shown)]() mutable {
      ObservedDialog dialog;
      dialog.shown = std::move(shown);
      dialog.ForgetServersAfter(m_forgetServersAfter);
      dialog.hostAddresses = m_hostAddresses;
      dialog.DoModal();
    });
    ASSERT_EQ(ready.wait_for(10s), std::future_status::ready);
    m_dialog = ready.get();
  }

  // Ends the dialog as the close box does; returns how long the window thread took to finish.
  std::chrono::milliseconds Close() {
    if (!m_ui.joinable()) return 0ms;
    const auto start = std::chrono::steady_clock::now();
    PostMessageW(m_dialog, WM_CLOSE, 0, 0);
    m_ui.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  static DWORD RESULT_OF(DWORD command) {
    switch (command) {
      case 0xB01:
        return 0xB0E;
      case 0xB05:
        return 0xB09;
      case 0xB06:
        return 0xB08;
      default:
        return 0;
    }
  }

  HWND Item(int id) { return GetDlgItem(m_dialog, id); }
  std::wstring Text(int id) {
    wchar_t text[1100] = {};
    GetWindowTextW(Item(id), text, 1100);
    return text;
  }
  void SetText(int id, const std::wstring& text) { SetWindowTextW(Item(id), text.c_str()); }
  bool Visible(int id) { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(Item(id)); }
  int Count(int id) { return static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0)); }
  std::vector<std::wstring> Items(int id) {
    std::vector<std::wstring> items;
    for (int i = 0; i < Count(id); ++i) {
      wchar_t text[256] = {};
      SendMessageW(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  // The user picks an entry of a drop-down list.
  void Choose(int id, const std::wstring& text) {
    const LRESULT index =
        SendMessageW(Item(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_NE(index, CB_ERR) << "no entry " << WideToUtf8(text);
    SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
  }
  // Clicks go by post: the handler may open a modal box before it returns.
  void Click(int id) { PostMessageW(Item(id), BM_CLICK, 0, 0); }

  // A common dialog of the window thread once it is on screen with its controls.
  static HWND WaitForDialogBox(const wchar_t* caption) {
    HWND box = nullptr;
    WaitUntil([&] {
      box = FindWindowW(L"#32770", caption);
      return box && IsWindowVisible(box);
    });
    return box;
  }

  // The message box the dialog shows next: its text; it is confirmed at once.
  std::wstring TakeMessageBox() {
    const HWND box = WaitForDialogBox(agentconfig::kCaption);
    if (!box) return L"<no message box>";
    wchar_t text[512] = {};
    GetDlgItemTextW(box, IDC_MESSAGE_TEXT, text, 512);
    SendMessageW(GetDlgItem(box, IDOK_BUTTON), BM_CLICK, 0, 0);
    WaitUntil([&] { return !IsWindow(box); });
    return text;
  }

  std::wstring Stored(const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024];
    return AfxGetConfigString(section, key, value, 1024, L"<absent>");
  }

  std::vector<DWORD> Commands() {
    std::vector<DWORD> commands;
    for (const Request& r : m_agent->Requests()) commands.push_back(r.command);
    return commands;
  }
  // The command of the last request, 0 before any: a wait may ask before the first one came.
  DWORD LastCommand() {
    const std::vector<DWORD> commands = Commands();
    return commands.empty() ? 0 : commands.back();
  }

  merix_testing::TempHome m_home;
  std::unique_ptr<FakeAgent> m_agent;
  std::thread m_ui;
  HWND m_dialog = nullptr;
  WORD m_discoveryPort = 0;
  std::chrono::milliseconds m_forgetServersAfter = agentconfig::kForgetServerAfter;
  std::optional<std::vector<DWORD>> m_hostAddresses;
};

}  // namespace agentconfig_testing
