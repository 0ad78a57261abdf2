#include "console_road.h"

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/testing/process_report.h>

#include <cstdint>
#include <filesystem>

namespace {

constexpr const char* kEnvironment[] = {
    "TOLVANE_DB_PORT", "TOLVANE_CLOUD_PORT", "TOLVANE_DISCOVERY_PORT", "TOLVANE_DISKLESS_PORT", "DISPLAY",
    "TOLVANE_DISPLAY", "TOLVANE_STATE_FILE", "XDG_RUNTIME_DIR",        "TOLVANE_CALL_ROWS"};

}  // namespace

void ConsoleRoad::SetUp() {
  bin = HubProcess::ProgramBesideTest("");
  std::filesystem::copy(bin + "skin", m_home / "skin", std::filesystem::copy_options::recursive);

  cloudPort = loopback::FreePort(SOCK_STREAM);
  voicePort = loopback::FreePort(SOCK_STREAM);
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(voicePort).c_str());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(loopback::FreePort(SOCK_DGRAM)).c_str());
  voiceEndPort = loopback::FreePort(SOCK_STREAM);
  AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEndPort).c_str());
  AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
  m_cafe = std::make_unique<CafeDatabase>((m_home / "cafe.db").string());
  const DWORD number = AfxPasswordNumber(0, u"1234", 8);
  m_cafe->SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(number)));
  m_module = std::make_unique<FakeDbModule>(*m_cafe, "127.0.0.1", 0);
  ASSERT_TRUE(m_module->Start());
  setenv("TOLVANE_DB_PORT", std::to_string(m_module->Port()).c_str(), 1);
  setenv("TOLVANE_CLOUD_PORT", std::to_string(cloudPort).c_str(), 1);
  setenv("TOLVANE_DISCOVERY_PORT", std::to_string(loopback::FreePort(SOCK_DGRAM)).c_str(), 1);
  setenv("TOLVANE_DISKLESS_PORT", std::to_string(loopback::FreePort(SOCK_STREAM)).c_str(), 1);

  BeforeHub(*m_cafe);
  if (HasFatalFailure()) return;
  m_hub = std::make_unique<HubProcess>();
  ASSERT_TRUE(m_hub->started());
  // The desktop comes up while the hub starts its services.
  m_desktop = std::make_unique<merix_testing::XDesktop>();
  // A missing program of the desktop is a set-up error (.ci/packages), not a reason to skip.
  ASSERT_TRUE(m_desktop->Start(merix_testing::XDesktop::Kind::WithWindowManagerAndTray)) << m_desktop->Failure();
  // The hub says which port each started service listens on: a probe of the port could meet
  // another test's listener that happened to take the same port.
  ASSERT_EQ(m_hub->ServicePort("CloudSev"), cloudPort) << "the cloud service did not open";
  ASSERT_EQ(m_hub->ServicePort("VoiceSev"), voicePort) << "the voice service did not open";
  AfterHub();

  m_stateFile = m_home.path() + "/console.state";
  setenv("DISPLAY", m_desktop->Name().c_str(), 1);
  setenv("TOLVANE_DISPLAY", "gtk", 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  setenv("TOLVANE_STATE_FILE", m_stateFile.c_str(), 1);
  // Named mutexes and mappings live in the runtime folder: a folder of this test's own keeps its
  // console apart from any other console on the machine.
  std::filesystem::create_directories(m_home / "run");
  setenv("XDG_RUNTIME_DIR", (m_home / "run").c_str(), 1);
  desk = std::make_unique<Desk>(m_desktop->Name());
  ASSERT_TRUE(desk->Open());
  StartConsole();
}

int ConsoleRoad::ConsoleExit(int seconds) { return m_console ? m_console->Exit(seconds) : -1; }

void ConsoleRoad::StartConsole() {
  std::filesystem::remove(m_stateFile);
  m_console = std::make_unique<Child>(bin + "tolvanemonitor", std::vector<std::string>{});
  Window logon = 0;
  // A sanitized program's start on a busy machine takes many seconds: a generous bound.
  ASSERT_TRUE(Eventually([&] { return (logon = desk->Find("QelvoOrvessa登录")) != 0; }, 60))
      << "no logon dialog; " << merix_testing::ProcessReport(m_console->Pid()) << "\nthe console's log:\n"
      << Log();
  desk->Click(logon, 200, 270 - 110 + 12);  // the password field
  desk->Type("1234");
  desk->Key(XK_Return);
  // Once the console has announced itself to the voice service, it gets the pushes.
  ASSERT_TRUE(Eventually([&] { return State().find("voicelink=up\n") != std::string::npos; }))
      << "the logon did not pass" << (desk->Find("提示") ? " (a message box is open)" : "") << "; the console's log:\n"
      << Log() << "\nthe hub's log:\n"
      << ReadFile(m_home.path() + "/log/tolvanesev.log");
  // The main window is mapped a moment after its views are made.
  ASSERT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") != 0; })) << "no main window";
}

void ConsoleRoad::StopConsole() {
  m_console.reset();
  ASSERT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") == 0; }));
}

// The display's connection goes before the server, the console before the hub.
void ConsoleRoad::TearDown() {
  desk.reset();
  m_console.reset();
  m_desktop.reset();
  m_hub.reset();
  m_module.reset();
  m_cafe.reset();
  for (const char* name : kEnvironment) unsetenv(name);
}

void ConsoleRoad::SaveSeatSettingsInDialog(Window frame, const std::string& interval) {
  desk->Click(frame, 800 - 56 - 16, 3 + 8);  // "设置"
  Window dialog = 0;
  ASSERT_TRUE(Eventually([&] { return (dialog = desk->Find("系统设置")) != 0; })) << Log();
  desk->Click(dialog, 42, 62 + 20);            // "客户端设置": the seats page on top
  desk->Click(dialog, 85 + 90 + 35, 22 + 92);  // the interval, at the end of its text
  desk->Key(XK_End);
  for (int i = 0; i < 4; ++i) desk->Key(XK_BackSpace);
  desk->Type(interval);
  desk->Click(dialog, 85 + 20 + 8, 22 + 110 + 12);  // "允许客户主动与服务台发起对话"
  desk->Click(dialog, 140 + 36, 320 + 12);          // "保存"
  ASSERT_TRUE(Eventually([&] { return desk->Find("系统设置") == 0; })) << Log();
}
