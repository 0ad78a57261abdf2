// The real tool (its program file) on a private desktop (an X server with a window manager and a
// tray) with the GTK display, driven by synthetic input (xdotool), beside a fake billing agent on
// loopback.
#pragma once

#include "child_process.h"
#include "dialog_fixture.h"

#include <merix/testing/shell.h>
#include <net/testing/sockets.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Status...) would break the headers above.
#include <merix/testing/x_desk.h>
#include <merix/testing/x_desktop.h>

namespace agentconfig_testing {

// Where a control of the dialog lies in its window (pixels), from the dialog's template.
inline RECT ControlRect(int id) {
  for (const DialogItemTemplate& item : agentconfig::ConfigDialogTemplate().items) {
    if (item.id != id) continue;
    const short height = std::wstring(item.className) == WC_COMBOBOXW ? 13 : item.cy;
    return DialogRectToPixels(agentconfig::ConfigDialogTemplate(),
                              RECT{item.x, item.y, item.x + item.cx, item.y + height});
  }
  return RECT{0, 0, 0, 0};
}

inline POINT ControlCentre(int id) {
  const RECT rc = ControlRect(id);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class ToolOnScreen : public ::testing::Test {
 protected:
  using Handler = FakeAgent::Handler;

  void SetUp() override {
    // A missing program of the desktop is a set-up error (.ci/packages), not a reason to skip.
    ASSERT_TRUE(m_desktop.Start(merix_testing::XDesktop::Kind::WithWindowManagerAndTray)) << m_desktop.Failure();
    m_pointer.reset(XOpenDisplay(DisplayName().c_str()));
    ASSERT_NE(m_pointer, nullptr);
  }

  const std::string& DisplayName() const { return m_desktop.Name(); }

  void StartTool(Handler handler, const std::map<std::string, std::string>& environment = {}) {
    ASSERT_FALSE(DisplayName().empty()) << "no X server";
    m_agent = std::make_unique<FakeAgent>(std::move(handler));
    std::map<std::string, std::string> env{{"DISPLAY", DisplayName()},
                                           {"TOLVANE_DISPLAY", "gtk"},
                                           {"TOLVANE_HOME", m_home.path()},
                                           {"XDG_RUNTIME_DIR", m_home.path()},  // its own single-instance mutex
                                           {"TOLVANE_AGENT_PORT", std::to_string(m_agent->Port())},
                                           {"TOLVANE_DISCOVERY_PORT", std::to_string(m_discoveryPort)},
                                           {"TOLVANE_BILLING_INTERFACE", BillingInterfaceName()}};
    for (const auto& [name, value] : environment) env[name] = value;
    m_tool = std::make_unique<ChildProcess>(ChildProcess::Beside("tolvaneconfig"), std::vector<std::string>{}, env);
    std::vector<std::string> windows;
    // A program's start under a sanitizer on a busy machine takes seconds: a generous bound.
    ASSERT_TRUE(WaitUntil([&] { return !(windows = CaptionWindows()).empty(); }, 30s)) << "no dialog";
    m_dialog = windows.front();
  }

  std::string Xdotool(const std::string& arguments) {
    return merix_testing::ShellOutput("DISPLAY=" + DisplayName() + " xdotool " + arguments + " 2>/dev/null");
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

  // The message box over the dialog, once it is there ("" when none comes).
  std::string WaitForMessageBox() {
    std::vector<std::string> windows;
    if (!WaitUntil([&] { return (windows = CaptionWindows()).size() == 2; })) return "";
    return windows[0] == m_dialog ? windows[1] : windows[0];
  }

  // What comes next waits until the click has been delivered, as a person's next move does.
  void ClickAt(const std::string& window, POINT at) {
    Xdotool("mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    merix_testing::AwaitClickDelivered(m_pointer.get());
  }
  void ClickControl(int id) { ClickAt(m_dialog, ControlCentre(id)); }

  std::string Log() {
    std::ifstream log(m_home / "log/tolvaneconfig.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

  bool LogHas(const std::wstring& line, std::chrono::milliseconds limit = 15s) {
    const std::string wanted = WideToUtf8(line);
    return WaitUntil([&] { return Log().find(wanted) != std::string::npos; }, limit);
  }

  merix_testing::TempHome m_home;
  merix_testing::XDesktop m_desktop;
  // The test's own connection to the display, closed before the server ends.
  std::unique_ptr<::Display, int (*)(::Display*)> m_pointer{nullptr, XCloseDisplay};
  std::unique_ptr<FakeAgent> m_agent;
  WORD m_discoveryPort = loopback::FreePort(SOCK_DGRAM);
  std::unique_ptr<ChildProcess> m_tool;
  std::string m_dialog;
};

}  // namespace agentconfig_testing
