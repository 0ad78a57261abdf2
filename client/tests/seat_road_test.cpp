// The call road between real programs on a private X display: the real hub with the plug-in, the
// real seat client on 127.0.0.4 (GTK display, its own program folder), and a scripted console on
// 127.0.0.2. Synthetic clicks (xdotool) drive the seat; the console checks what reaches it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gdiplus/image.h>
#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <net/text_conv.h>
#include <win/unicode.h>
#include <net/json/json_body.h>
#include <net/protocol/monitor_options.h>
#include <net/protocol/voice_commands.h>

#include "hub_process.h"
#include "road_support.h"

#include <console_logon_peer.h>
#include <fake_db_module.h>
#include <arpa/inet.h>

#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>
#include <net/testing/udp_listener.h>

namespace {

using namespace std::chrono_literals;
using loopback::Bytes;
using road::Child;
using road::Shell;
using road::WaitUntil;

// True when an established link from 127.0.0.4 to the port is listed by the kernel.
bool SeatLinked(WORD port) {
  std::ifstream tcp("/proc/net/tcp");
  char remote[32];
  std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
  for (std::string line; std::getline(tcp, line);)
    if (line.find("0400007F:") != std::string::npos && line.find(remote) != std::string::npos &&
        line.find(" 01 ") != std::string::npos)
      return true;
  return false;
}

// Brings a wide literal into the narrow encoding the packages carry, so that it can be compared
// with or put into their JSON.
std::string Ansi(const wchar_t* text) {
  std::string out;
  WideToAnsi(text, out);
  return out;
}

// Runs the whole set-up for one test: display, database, hub and the seat's folder. The seat
// itself is started by the test body, because its settings need the port the hub has told.
class SeatRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // command -v prints one line for each program it finds, so a count of 3 means all are
    // installed.
    if (Shell("for p in Xvfb xdotool import; do command -v $p; done | wc -l") != "3\n")
      FAIL() << "needs Xvfb, xdotool and import (a set-up error: install the packages)";
    StartDisplay();
    // An ASSERT inside StartDisplay returns only from that helper, so the outcome is checked again
    // here.
    ASSERT_FALSE(m_display.empty());
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", L"0");  // the hub takes a free port and tells it
    AfxSetConfigString(L"config", L"cloudport", L"0");
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(m_console.Port()).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(m_noVoiceEnd.Port()).c_str());
    m_passwordNumber = SetConsolePassword(m_cafe, u"1234");
    ASSERT_TRUE(m_database.Start());
    // The database and the variables must be ready before the hub is started below, as a process
    // gets its environment at its start.
    setenv("TOLVANE_DB_PORT", std::to_string(m_database.Port()).c_str(), 1);
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(m_noDiskless.Port()).c_str(), 1);
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(m_discovery.Port()).c_str(), 1);
    m_hub = std::make_unique<HubProcess>();
    ASSERT_TRUE(m_hub->started());
    m_voicePort = m_hub->ServicePort("VoiceSev");
    ASSERT_NE(0, m_voicePort) << "the voice service never told its port";
    m_cloudPort = m_hub->ServicePort("CloudSev");
    ASSERT_NE(0, m_cloudPort) << "the cloud service never told its port";

    m_seatHome = m_home.path() + "/seat";
    std::filesystem::create_directories(m_seatHome + "/config");
    std::filesystem::create_directories(m_seatHome + "/run");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a seat reads it. The localip given here is the address SeatLinked looks for.
    std::ofstream(m_seatHome + "/config/settings.ini")
        << "[config]\nserverip=127.0.0.1\nlocalip=127.0.0.4\nvoiceport=" << m_voicePort << "\n";
    std::filesystem::create_directory_symlink(HubProcess::ProgramBesideTest("skin"), m_seatHome + "/skin");
  }
  // The programs end before what they depend on: first the seat, then the hub, last the display.
  void TearDown() override {
    m_seat.reset();
    m_hub.reset();
    m_xvfb.reset();
  }

  void StartDisplay() {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // Xvfb picks a free display number itself and writes it with a line end to the given
    // descriptor. That descriptor comes from plain pipe(), without close-on-exec, so the child can
    // inherit it.
    m_xvfb = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                              "0", "1280x800x24", "-nolisten", "tcp"},
                                     std::vector<std::string>{});
    // The parent's copy of the write end must go, or the read below would never see the end of the
    // pipe if Xvfb died without writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // A number of 99 gives ":99"; without a number m_display stays empty, and SetUp fails on that.
    if (!number.empty()) m_display = ":" + number;
  }
  std::unique_ptr<Child> StartSeat() {
    return std::make_unique<Child>(
        std::vector<std::string>{HubProcess::ProgramBesideTest("tolvaneclient")},
        std::vector<std::string>{"DISPLAY=" + m_display, "TOLVANE_DISPLAY=gtk", "TOLVANE_HOME=" + m_seatHome,
                                 "XDG_RUNTIME_DIR=" + m_seatHome + "/run"});
  }
  // A log that does not exist yet gives an empty string, so this can be used in a failure message
  // at any time.
  std::string SeatLog() {
    std::ifstream in(m_seatHome + "/log/tolvanevoiceclient.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The command passes through a shell, so redirections work in it; a hanging tool is ended after
  // 20 seconds.
  std::string X(const std::string& command) { return Shell("DISPLAY=" + m_display + " timeout 20 " + command); }
  // The seat's visible call window, or "" when none shows.
  std::string CallWindow() {
    // xdotool prints one window id per line and the first is taken. With no match the output is
    // empty, and so is the result.
    const std::string out = X("xdotool search --onlyvisible --name QelvoOrvessa 2>/dev/null");
    return out.substr(0, out.find('\n'));
  }
  void ClickInWindow(const std::string& window, int x, int y) {
    X("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  // The colour of the call window's pixel, from a screenshot.
  unsigned PixelOf(const std::string& window, int x, int y) {
    // Each call takes a new screenshot over the old file. A failure returns 0, the same as black,
    // so callers should wait for other colours only.
    const std::string png = m_home.path() + "/shot.png";
    X("import -window " + window + " " + png);
    std::unique_ptr<Gdiplus::Image> shot(Gdiplus::Image::FromFile(Utf8ToWide(png).c_str()));
    Gdiplus::Color c;
    if (!shot || shot->GetPixel(x, y, &c) != Gdiplus::Ok) return 0;
    return c.GetValue() & 0xffffff;
  }
  // The order of the members matters: m_cafe takes its path from m_home and m_database refers to
  // m_cafe, so each must be declared after what it uses.
  merix_testing::TempHome m_home;
  loopback::UdpListener m_console{"127.0.0.2"};
  // Peers of the hub that are not there, on ports nobody else can take meanwhile.
  loopback::RefusingPort m_noVoiceEnd;
  // The café database with the console's password, behind its remote module.
  CafeDatabase m_cafe{m_home.path() + "/cafe.db"};
  FakeDbModule m_database{m_cafe, "127.0.0.1", 0};
  DWORD m_passwordNumber = 0;
  loopback::RefusingPort m_noDiskless;
  loopback::UdpListener m_discovery{"127.0.0.1"};
  std::unique_ptr<Child> m_xvfb;
  std::unique_ptr<HubProcess> m_hub;
  std::unique_ptr<Child> m_seat;
  std::string m_display, m_seatHome;
  WORD m_voicePort = 0;
  WORD m_cloudPort = 0;
};

TEST_F(SeatRoadTest, ClickOnTheCallButtonReachesTheConsoleAndTheDesksReplyReachesTheSeat) {
  m_seat = StartSeat();
  ASSERT_TRUE(m_seat->started());
  // A sanitized program's start on a busy machine takes many seconds: a generous bound.
  ASSERT_TRUE(WaitUntil([&] { return SeatLinked(m_voicePort); }, 60s))
      << "the seat never linked from 127.0.0.4; " << m_seat->Report() << "\nthe seat's log:\n"
      << SeatLog();
  std::string window;
  // The condition also stores the window id, which the clicks and screenshots below need.
  ASSERT_TRUE(WaitUntil([&] { return !(window = CallWindow()).empty(); }, 20s));

  loopback::TcpPeer logon("127.0.0.2", m_cloudPort);
  ASSERT_TRUE(LogOnConsole(logon, m_passwordNumber));
  loopback::TcpPeer console("127.0.0.2", m_voicePort);
  ASSERT_TRUE(console.connected());
  ASSERT_EQ(CMD_MONITOR_HELLO, loopback::U32At(console.Exchange(loopback::Request(CMD_MONITOR_HELLO)), 8));
  ASSERT_TRUE(road::SaveSettings(console, true, 30));

  ClickInWindow(window, 280, 127);  // the call button
  Bytes push;
  // Receive gives back nothing when no package came in time, so the wait repeats it and keeps the
  // first package that arrives.
  ASSERT_TRUE(WaitUntil([&] { return !(push = m_console.Receive(500)).empty(); }, 15s));
  EXPECT_EQ(CMD_CALLADMIN, loopback::U32At(push, 8));
  // The address travels in network byte order, the form inet_addr returns, so no conversion is
  // needed.
  EXPECT_EQ(inet_addr("127.0.0.4"), loopback::U32At(push, 40));
  const Json::Value call = ParseJsonBody(loopback::NarrowAt(push, 44));
  EXPECT_EQ(Ansi(L"呼叫网管"), JsonText(call, "txt"));
  // The zeroed buffer and the length less one keep the name terminated even if gethostname cuts
  // it.
  char host[128] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(host, JsonText(call, "host_name"));

  // The desk answers; the seat's message button shows a red badge with the count.
  Json::Value reply(Json::objectValue);
  reply["msg_ip"] = std::to_string(inet_addr("127.0.0.4"));
  reply["msg_host"] = host;
  reply["msg_time"] = 1700000000;
  reply["msg_txt"] = Ansi(L"马上就到");
  ASSERT_EQ(0u, loopback::U32At(console.Exchange(loopback::JsonRequest(CMD_SENDMSG2CLIENT, WriteJsonBody(reply))), 20));
  // The seat paints in its own time after the hub has replied, so the pixel is polled instead of
  // read once.
  EXPECT_TRUE(WaitUntil([&] { return PixelOf(window, 40, 248) == 0xd9534f; }, 10s)) << "no badge on the seat";

  // Chat off: within a heartbeat the refusal shows in red.
  ASSERT_TRUE(road::SaveSettings(console, false, 10));
  EXPECT_TRUE(WaitUntil(
      [&] {
        // Letters cover only some pixels of the row, so 68 neighbouring ones are tried and a
        // single pure red one is enough.
        for (int x = 352; x < 420; ++x)
          if (PixelOf(window, x, 262) == 0xff0000) return true;
        return false;
      },
      10s))
      << "no refusal after chat was turned off";
}

TEST_F(SeatRoadTest, ASecondStartBringsTheFirstInstancesCallWindowBack) {
  m_seat = StartSeat();
  std::string window;
  ASSERT_TRUE(WaitUntil([&] { return !(window = CallWindow()).empty(); }, 20s));
  ClickInWindow(window, 547, 10);  // the close button hides the window
  // The search lists visible windows only, so a hidden window counts as gone although its program
  // still runs.
  ASSERT_TRUE(WaitUntil([&] { return CallWindow().empty(); }, 10s));
  // This start has the same display, home and runtime folder as the first, so both are instances
  // of one seat.
  Child second({HubProcess::ProgramBesideTest("tolvaneclient")},
               {"DISPLAY=" + m_display, "TOLVANE_DISPLAY=gtk", "TOLVANE_HOME=" + m_seatHome,
                "XDG_RUNTIME_DIR=" + m_seatHome + "/run"});
  EXPECT_EQ(0, second.Wait(10));
  // The id must equal the earlier one: the hidden window came back, and no new one was made.
  EXPECT_TRUE(WaitUntil([&] { return CallWindow() == window; }, 10s));
}

}  // namespace
