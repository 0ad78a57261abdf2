// The whole call road between real programs on one private desktop (an X server with a window
// manager and a tray): the real hub with its plug-in and the stand-in of the café's remote database,
// the real console logged on by synthetic keys (the console roads' fixture), and the real seat
// client on 127.0.0.4. Both programs keep what their windows show in a state file; synthetic clicks drive them.
#include "console_road.h"
#include "road_support.h"

#include <console_logon_peer.h>

#include <merix/testing/x_desk.h>
#include <net/testing/log_file.h>
#include <net/testing/tcp_peer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;
using road::WaitUntil;

std::string HostName() {
  char host[128] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

class SeatConsoleRoad : public ConsoleRoad {
 protected:
  void SetUp() override {
    ConsoleRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_seatHome = std::string(std::getenv("TOLVANE_HOME")) + "/seat";
    std::filesystem::create_directories(m_seatHome + "/config");
    std::filesystem::create_directories(m_seatHome + "/run");
    std::ofstream(m_seatHome + "/config/settings.ini")
        << "[config]\nserverip=127.0.0.1\nlocalip=127.0.0.4\nvoiceport=" << voicePort << "\n";
    std::filesystem::create_directory_symlink(bin + "skin", m_seatHome + "/skin");
  }
  void TearDown() override {
    m_seat.reset();
    ConsoleRoad::TearDown();
  }

  // The display's variables come from the console's fixture; the seat's own come first.
  std::vector<std::string> SeatEnvironment() const {
    return {"TOLVANE_HOME=" + m_seatHome, "XDG_RUNTIME_DIR=" + m_seatHome + "/run",
            "TOLVANE_STATE_FILE=" + SeatState()};
  }
  std::string SeatState() const { return m_seatHome + "/seat.state"; }
  // Waits for a whole line, or for a piece of one, of a state file.
  static bool Shows(const std::string& file, const std::string& text, std::chrono::seconds limit = 20s) {
    return WaitUntil([&] { return ReadFile(file).find(text) != std::string::npos; }, limit);
  }
  bool ConsoleHas(const std::string& text) {
    return WaitUntil([&] { return State().find(text) != std::string::npos; }, 20s);
  }
  bool ConsoleShows(const std::string& line) { return ConsoleHas(line + "\n"); }
  bool SeatShows(const std::string& line, std::chrono::seconds limit = 20s) {
    return Shows(SeatState(), line + "\n", limit);
  }
  // The seat started and linked to the voice service: a sanitized program's start on a busy
  // machine takes many seconds, so a generous bound.
  bool SeatLinks() { return SeatShows("link=up", 60s); }
  // What the seat showed and did when it never linked.
  std::string SeatReport() const {
    return "the seat's state:\n" + ReadFile(SeatState()) + "\n" + m_seat->Report() + "\nthe seat's log:\n" +
           ReadFile(m_seatHome + "/log/tolvanevoiceclient.log");
  }
  // A second start of the seat client raises the first one's call window and ends.
  void RaiseSeatCallWindow() {
    road::Child second({bin + "tolvaneclient"}, SeatEnvironment());
    EXPECT_EQ(0, second.Wait(10));
    ASSERT_TRUE(SeatShows("call=shown"));
  }
  Window SeatWindow() {
    Window window = 0;
    EXPECT_TRUE(WaitUntil([&] { return (window = desk->Find("QelvoOrvessa-客户端")) != 0; }, 10s));
    return window;
  }

  std::unique_ptr<road::Child> m_seat;
  std::string m_seatHome;
};

TEST_F(SeatConsoleRoad, TheSeatsCallReachesTheDeskAndTheDesksReplyAndSettingsReachTheSeat) {
  ASSERT_TRUE(ConsoleShows("badge=0"));
  // A short wait between calls, so that the first call's wait is over before the settings change.
  loopback::TcpPeer logon("127.0.0.2", cloudPort);
  ASSERT_TRUE(LogOnConsole(logon, AfxPasswordNumber(0, u"1234", 8)));
  loopback::TcpPeer settings("127.0.0.2", voicePort);
  ASSERT_TRUE(road::SaveSettings(settings, true, 5));

  m_seat = std::make_unique<road::Child>(std::vector<std::string>{bin + "tolvaneclient"}, SeatEnvironment());
  ASSERT_TRUE(SeatLinks()) << SeatReport();
  ASSERT_TRUE(SeatShows("cooldown=温馨提示：相隔 05 秒再次呼叫")) << ReadFile(SeatState());
  Window call = SeatWindow();
  ASSERT_NE(0u, call);

  // The seat calls: the console lists it and its call tab counts one seat.
  desk->Click(call, 280, 127);
  const std::string host = HostName();
  ASSERT_TRUE(ConsoleHas("row=" + host + "号机|1|")) << State();
  ASSERT_TRUE(ConsoleShows("badge=1")) << State();
  desk->Click(call, 547, 10);  // the customer closes the call window
  ASSERT_TRUE(SeatShows("call=hidden"));

  // The desk answers in its chat window.
  Window alert = 0;  // the display maps it a little after the console shows it
  ASSERT_TRUE(WaitUntil([&] { return (alert = desk->Find("QelvoOrvessa ")) != 0; }, 10s));
  // The alert slides up from below the screen's edge, and a busy console can hold a step long
  // enough to pass for a stop: it is clicked once all of it is on the screen and it stands still.
  int lastTop = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const int top = desk->Top(alert);
        return top + desk->Size(alert).second <= desk->ScreenHeight() && std::exchange(lastTop, top) == top;
      },
      10s));
  // Its shadow is a window of its own, glued on at every step: the click waits for the alert on top.
  ASSERT_TRUE(WaitUntil([&] { return desk->TopAt(alert, 120, 90) == alert; }, 10s));
  desk->Click(alert, 120, 90);  // "立即查看详情": the frame shows the seat-call page
  ASSERT_TRUE(ConsoleShows("page=1")) << State();
  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  desk->Click(frame, 70, 62 + 50 + 12, 2);
  Window deskChat = 0;
  ASSERT_TRUE(WaitUntil([&] { return (deskChat = desk->Find(host)) != 0; }, 10s)) << State();
  desk->Click(deskChat, 400, 438 + 15);  // the input, at the end of the standard reply
  desk->Key(XK_End);
  desk->Type(" ok");
  desk->Key(XK_Return);
  ASSERT_TRUE(ConsoleShows("badge=0")) << State();

  // The reply makes the seat's tray blink and counts one unread message.
  ASSERT_TRUE(SeatShows("blinking=1")) << ReadFile(SeatState());
  ASSERT_TRUE(SeatShows("unread=1")) << ReadFile(SeatState());
  // Without a notification area the customer starts the program again for the call window, whose
  // message button opens the chat with the desk's bubble.
  RaiseSeatCallWindow();
  call = SeatWindow();
  desk->Click(call, 135, 270);
  ASSERT_TRUE(SeatShows("chat=shown")) << ReadFile(SeatState());
  const std::string reply = "bubble=desk|您的请求服务台已经收到，网管马上过去将竭诚为你服务！ ok";
  ASSERT_TRUE(SeatShows(reply)) << ReadFile(SeatState());
  EXPECT_NE(std::string::npos, ReadFile(SeatState()).find("bubble=seat|呼叫网管\n"));
  const Window chat = SeatWindow();
  desk->Click(chat, 547, 10);  // its close button
  ASSERT_TRUE(SeatShows("chat=hidden"));
  EXPECT_TRUE(SeatShows("blinking=0"));
  EXPECT_TRUE(SeatShows("unread=0"));

  // The desk turns chat off and sets ten seconds between calls in its settings dialog; the seat
  // has them within a heartbeat (3 s) of the save.
  ASSERT_TRUE(ConsoleHas("\"callinterval\":5")) << State();  // the dialog opens on what the console fetched
  SaveSeatSettingsInDialog(frame, "10");                     // chat off
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(SeatShows("cooldown=温馨提示：相隔 10 秒再次呼叫", 5s)) << ReadFile(SeatState());
  EXPECT_TRUE(Shows(SeatState(), "refusal=温馨提示：禁止发送信息，", 5s)) << ReadFile(SeatState());

  // A call starts the ten seconds with the call button off, and the message button refuses.
  RaiseSeatCallWindow();
  call = SeatWindow();
  desk->Click(call, 280, 127);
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
  desk->Click(call, 135, 270);
  ASSERT_TRUE(Shows(SeatState(), "refusal=温馨提示：禁止发送信息详情")) << ReadFile(SeatState());
  EXPECT_TRUE(SeatShows("chat=hidden"));
  EXPECT_TRUE(SeatShows("callbutton=off"));  // still within the ten seconds
}

}  // namespace

namespace {

// Pixels of a tray icon's picture that are clearly blue (the linked seat's icon).
int BluePixels(const std::vector<unsigned long>& picture) {
  int blue = 0;
  for (unsigned long p : picture) {
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
    blue += b > r + 60 && b > g + 20;
  }
  return blue;
}

// The programs' icons in the desktop's notification area.
class SeatConsoleTray : public SeatConsoleRoad {
 protected:
  // Right-clicks the tray icon until its menu shows; the menu, or 0 when none came.
  Window OpenTrayMenu(Window icon) {
    Window menu = 0;
    WaitUntil(
        [&] {
          desk->RightClick(icon, 8, 8);
          // The menu opens over the icon and to its left, its corner at the click.
          return WaitUntil(
              [&] {
                menu = desk->TopAt(icon, 2, -8);
                return menu != 0 && menu != icon && desk->Title(menu).empty() && desk->Size(menu).second > 20;
              },
              3s);
        },
        15s);
    return menu != icon && desk->Title(menu).empty() ? menu : 0;
  }
  // Opens the tray icon's menu and clicks its line (from the top; a separator before the last).
  void ChooseFromTrayMenu(Window icon, int line, int lines) {
    const Window menu = OpenTrayMenu(icon);
    ASSERT_NE(menu, 0u) << "no menu";
    const int itemHeight = (desk->Size(menu).second - 3) / lines;
    const int y = line * itemHeight + itemHeight / 2 + (line == lines - 1 ? 3 : 0);
    desk->Click(menu, 20, y);
  }
  Window Icon(const std::string& program) {
    Window icon = 0;
    EXPECT_TRUE(WaitUntil([&] { return (icon = desk->TrayIcon(program)) != 0; }, 20s)) << "no icon of " << program;
    return icon;
  }
};

TEST_F(SeatConsoleTray, TheTrayIconsShowTheLinkBlinkForAReplyAndTheirMenusOpenAndEndThePrograms) {
  m_seat = std::make_unique<road::Child>(std::vector<std::string>{bin + "tolvaneclient"}, SeatEnvironment());
  ASSERT_TRUE(SeatLinks()) << SeatReport();
  const Window seatIcon = Icon("tolvaneclient");
  ASSERT_NE(0u, seatIcon);
  EXPECT_TRUE(WaitUntil([&] { return BluePixels(desk->Picture(seatIcon)) > 20; }, 10s))
      << "the linked icon is not blue";

  // A left click on the icon brings the closed call window back.
  desk->Click(SeatWindow(), 547, 10);
  ASSERT_TRUE(SeatShows("call=hidden"));
  desk->Click(seatIcon, 8, 8);
  ASSERT_TRUE(SeatShows("call=shown")) << ReadFile(SeatState());
  desk->Click(SeatWindow(), 547, 10);
  ASSERT_TRUE(SeatShows("call=hidden"));

  // The desk replies: the icon blinks, its picture comes and goes.
  loopback::TcpPeer logon("127.0.0.2", cloudPort);
  ASSERT_TRUE(LogOnConsole(logon, AfxPasswordNumber(0, u"1234", 8)));
  loopback::TcpPeer console("127.0.0.2", voicePort);
  ASSERT_TRUE(console.connected());
  Json::Value reply(Json::objectValue);
  reply["msg_ip"] = std::to_string(kSeatIp);
  reply["msg_host"] = HostName();
  reply["msg_time"] = 1700000000;
  reply["msg_txt"] = "on my way";
  ASSERT_EQ(0u, loopback::U32At(console.Exchange(loopback::JsonRequest(CMD_SENDMSG2CLIENT, WriteJsonBody(reply))), 20));
  ASSERT_TRUE(SeatShows("blinking=1")) << ReadFile(SeatState());
  bool dark = false, lit = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const int blue = BluePixels(desk->Picture(seatIcon));
        if (blue > 20) lit = true;
        if (blue == 0) dark = true;
        return dark && lit;
      },
      10s))
      << "the icon does not blink (dark " << dark << ", lit " << lit << ")";

  // A left click while a reply is unread opens the chat; the blinking ends.
  desk->Click(seatIcon, 8, 8);
  ASSERT_TRUE(SeatShows("chat=shown")) << ReadFile(SeatState());
  EXPECT_TRUE(SeatShows("blinking=0"));
  desk->Click(SeatWindow(), 547, 10);
  ASSERT_TRUE(SeatShows("chat=hidden"));
  // Its menu: "打开主窗口" shows the call window.
  ASSERT_NO_FATAL_FAILURE(ChooseFromTrayMenu(seatIcon, 0, 3));
  ASSERT_TRUE(SeatShows("call=shown")) << ReadFile(SeatState());

  // The console's icon: hidden by its close button, the main window comes back from the icon's
  // "显示主界面" on the seat-call page.
  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  ASSERT_TRUE(ConsoleShows("page=0")) << State();
  desk->Click(frame, 800 - 5 - 8, 3 + 8);
  ASSERT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") == 0; }));
  const Window consoleIcon = Icon("tolvanemonitor");
  ASSERT_NE(0u, consoleIcon);
  ASSERT_NO_FATAL_FAILURE(ChooseFromTrayMenu(consoleIcon, 0, 2));
  EXPECT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") != 0; }));
  EXPECT_TRUE(ConsoleShows("page=1")) << State();

  // Without the service the seat's icon turns grey: not blue, yet shown.
  StopHub();
  ASSERT_TRUE(SeatShows("link=down", 30s)) << ReadFile(SeatState());
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::vector<unsigned long> picture = desk->Picture(seatIcon);
        return !picture.empty() && BluePixels(picture) == 0;
      },
      10s))
      << "the icon stays blue";

  // "退出" from each menu ends each program.
  ASSERT_NO_FATAL_FAILURE(ChooseFromTrayMenu(seatIcon, 2, 3));
  EXPECT_EQ(0, m_seat->Wait(20));
  ASSERT_NO_FATAL_FAILURE(ChooseFromTrayMenu(consoleIcon, 1, 2));
  EXPECT_EQ(0, ConsoleExit());
}

// A desktop's log-out, a terminal's Ctrl-C or hang-up, a script's kill: each program ends as through
// its "退出", a window of its own open over the rest or not (the seat's chat, the console's settings
// dialog): exit code 0, the end in its log, its icon gone from the tray, its settings as they were.
TEST_F(SeatConsoleTray, AStopSignalEndsEachProgramAsThroughItsExit) {
  const std::string consoleSettings = Home().path() + "/config/settings.ini";
  const std::string seatSettings = m_seatHome + "/config/settings.ini";
  const std::string seatLog = m_seatHome + "/log/tolvanevoiceclient.log";
  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  ASSERT_NE(0u, Icon("tolvanemonitor"));
  const std::string consoleSettingsBefore = ReadFile(consoleSettings);
  desk->Click(frame, 800 - 56 - 16, 3 + 8);  // "设置"
  ASSERT_TRUE(Eventually([&] { return desk->Find("系统设置") != 0; })) << Log();

  int round = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(SeatState());
    m_seat = std::make_unique<road::Child>(std::vector<std::string>{bin + "tolvaneclient"}, SeatEnvironment());
    ASSERT_TRUE(SeatLinks()) << SeatReport();
    ASSERT_NE(0u, Icon("tolvaneclient"));
    const std::string seatSettingsBefore = ReadFile(seatSettings);
    if (round == 0) {
      desk->Click(SeatWindow(), 135, 270);  // the call window's button to the chat
      ASSERT_TRUE(SeatShows("chat=shown")) << ReadFile(SeatState());
      SignalConsole(signal);
    }
    m_seat->Signal(signal);
    EXPECT_EQ(0, m_seat->Wait(20));
    EXPECT_EQ(Occurrences(ReadFile(seatLog), "tolvaneclient: stopped.\n"), ++round) << ReadFile(seatLog);
    EXPECT_TRUE(WaitUntil([&] { return desk->TrayIcon("tolvaneclient") == 0; }, 10s));
    EXPECT_EQ(ReadFile(seatSettings), seatSettingsBefore);
  }
  EXPECT_EQ(0, ConsoleExit());
  EXPECT_NE(Log().find("tolvanemonitor: stopped.\n"), std::string::npos) << Log();
  EXPECT_TRUE(WaitUntil([&] { return desk->TrayIcon("tolvanemonitor") == 0; }, 10s));
  EXPECT_EQ(ReadFile(consoleSettings), consoleSettingsBefore);
}

// The console's tray menu ends without a choice at a click on the bare desktop, as on a desktop
// that takes the focus there, and at Esc; neither reaches anything else: the main window stays
// hidden, no page changes, the console runs on. (The seat's menu is the same menu.)
TEST_F(SeatConsoleTray, ATrayMenuEndsAtAClickOnTheBareDesktopOrEscAndNothingElseHappens) {
  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  ASSERT_TRUE(ConsoleShows("page=0")) << State();
  desk->Click(frame, 800 - 5 - 8, 3 + 8);  // its close button hides it
  ASSERT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") == 0; }));
  const Window icon = Icon("tolvanemonitor");
  ASSERT_NE(icon, 0u);
  // The console's page and message box; the rest of its state goes on changing by itself.
  const auto consoleShows = [&] {
    const std::string state = State();
    std::vector<std::string> lines = StateLines(state, "page=");
    for (std::string& box : StateLines(state, "box=")) lines.push_back(std::move(box));
    return lines;
  };
  const std::vector<std::string> before = consoleShows();

  const struct {
    const char* name;
    std::function<void()> end;
  } ends[] = {
      {"a click on the bare desktop", [&] { ASSERT_TRUE(desk->ClickDesktop(960, 400)) << "a window stands there"; }},
      {"Esc", [&] { desk->Key(XK_Escape); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    const Window menu = OpenTrayMenu(icon);
    ASSERT_NE(menu, 0u) << "no menu";
    ASSERT_NO_FATAL_FAILURE(end.end());
    EXPECT_TRUE(WaitUntil([&] { return !desk->Shown(menu); }, 10s)) << "the menu stays";
  }
  EXPECT_EQ(desk->Find("QelvoOrvessa"), 0u) << "the main window came back";
  EXPECT_EQ(consoleShows(), before);
  EXPECT_EQ(ConsoleExit(0), -1) << "the console ended";
}

}  // namespace

namespace {

// The same desktop, where a person moves the windows out of each other's way and meets every
// kind of pop-up the two programs have while typing.
class SeatConsoleDesk : public SeatConsoleTray {
 protected:
  // Drags the window by a point of its caption until its corner stands at the place.
  void DragTo(Window window, int x, int y, int left, int top) {
    const auto [fromLeft, fromTop] = desk->Position(window);
    ASSERT_TRUE(desk->Drag(window, x, y, left - fromLeft, top - fromTop))
        << "the window did not follow the drag from " << fromLeft << "," << fromTop;
    EXPECT_TRUE(WaitUntil(
        [&] {
          return desk->Position(window) == std::pair{left, top};
        },
        10s))
        << "the window went back to " << desk->Position(window).first << "," << desk->Position(window).second;
  }
  // The pop-up that comes on top at a point of the window (a menu, a tip: a window without a title
  // that was not there before); 0 when none comes.
  Window PopUpOver(Window window, int x, int y, Window before) {
    Window popUp = 0;
    WaitUntil(
        [&] {
          popUp = desk->TopAt(window, x, y);
          return popUp != 0 && popUp != window && popUp != before && desk->Title(popUp).empty();
        },
        10s);
    return popUp != window && popUp != before ? popUp : 0;
  }
  bool Hides(Window popUp) {
    return WaitUntil([&] { return !desk->Shown(popUp); }, 10s);
  }
  // The edit's menu at a point of it: "复制", "粘贴", "剪切"; the item is clicked.
  void ChooseFromEditMenu(Window window, int x, int y, int item) {
    const Window before = desk->TopAt(window, x + 8, y + 8);
    desk->RightClick(window, x, y);
    const Window menu = PopUpOver(window, x + 8, y + 8, before);  // its corner is at the click
    ASSERT_NE(menu, 0u) << "no menu";
    const int itemHeight = desk->Size(menu).second / 3;
    desk->Click(menu, 20, item * itemHeight + itemHeight / 2);
    ASSERT_TRUE(Hides(menu)) << "the menu stays";
    // The window manager gives the window back the focus the menu held: keys wait for it, as a person's would.
    ASSERT_TRUE(WaitUntil([&] { return desk->HoldsFocus(window); }, 10s)) << "the focus did not come back";
  }
  // The input's tip shows below the pointer while it rests on the input after it came back, and
  // hides when the pointer leaves.
  void ShowAndHideInputTip(Window window, int x, int y) {
    desk->PointAt(window, x, y - 200);
    const Window before = desk->TopAt(window, x + 10, y + 24 + 4);
    desk->PointAt(window, x, y);
    Window tip = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
          desk->PointAt(window, x + 1, y);  // a motion over the input shows it
          tip = PopUpOver(window, x + 10, y + 24 + 4, before);
          return tip != 0;
        },
        10s))
        << "no tip";
    desk->PointAt(window, x, y - 200);
    ASSERT_TRUE(Hides(tip)) << "the tip stays";
  }
  // The message box on top, closed with its button.
  void CloseBox() {
    Window box = 0;
    ASSERT_TRUE(WaitUntil([&] { return (box = desk->Find("提示")) != 0; }, 10s)) << "no message box";
    const auto [width, height] = desk->Size(box);
    desk->Click(box, width / 2, height - 15 - 12);  // "确定"
    ASSERT_TRUE(WaitUntil([&] { return desk->Find("提示") == 0; }, 10s)) << "the box stays";
  }
};

TEST_F(SeatConsoleDesk, DraggedWindowsTakeClicksAndKeysReachTheInputAfterEachPopUp) {
  m_seat = std::make_unique<road::Child>(std::vector<std::string>{bin + "tolvaneclient"}, SeatEnvironment());
  ASSERT_TRUE(SeatLinks()) << SeatReport();
  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  ASSERT_TRUE(ConsoleShows("page=0")) << State();

  // The console goes to the screen's top left by its own caption; a click on a tab then lands.
  ASSERT_NO_FATAL_FAILURE(DragTo(frame, 450, 15, 40, 30));
  desk->Click(frame, 240, 42);  // "呼叫管理"
  ASSERT_TRUE(ConsoleShows("page=1")) << State();

  // The seat's call window goes to the bottom right; its call reaches the desk.
  Window call = SeatWindow();
  ASSERT_NE(0u, call);
  ASSERT_NO_FATAL_FAILURE(DragTo(call, 200, 10, 1300, 700));
  desk->Click(call, 280, 127);
  const std::string host = HostName();
  ASSERT_TRUE(ConsoleHas("row=" + host + "号机|1|")) << State();

  // The seat's chat: after its box, its edit menu and its tip, what the customer types is sent.
  desk->Click(call, 135, 270);
  ASSERT_TRUE(SeatShows("chat=shown")) << ReadFile(SeatState());
  const Window chat = SeatWindow();
  ASSERT_NE(0u, chat);
  const int inputX = 300, inputY = 453;
  desk->Click(chat, inputX, inputY);
  desk->Key(XK_Return);  // nothing typed: a box says so
  ASSERT_NO_FATAL_FAILURE(CloseBox());
  desk->Type("box");
  desk->Key(XK_Return);
  EXPECT_TRUE(SeatShows("bubble=seat|box")) << ReadFile(SeatState());
  ASSERT_NO_FATAL_FAILURE(ChooseFromEditMenu(chat, inputX, inputY, 0));
  desk->Type("menu");
  desk->Key(XK_Return);
  EXPECT_TRUE(SeatShows("bubble=seat|menu")) << ReadFile(SeatState());
  ASSERT_NO_FATAL_FAILURE(ShowAndHideInputTip(chat, inputX, inputY));
  desk->Type("tip");
  desk->Key(XK_Return);
  EXPECT_TRUE(SeatShows("bubble=seat|tip")) << ReadFile(SeatState());
  EXPECT_TRUE(ConsoleHas("[tip]")) << State();
  desk->Click(chat, 547, 10);
  ASSERT_TRUE(SeatShows("chat=hidden"));

  // The desk's chat with the seat: the same pop-ups, and what the desk types reaches the seat.
  desk->Click(frame, 70, 62 + 50 + 12, 2);
  Window deskChat = 0;
  ASSERT_TRUE(WaitUntil([&] { return (deskChat = desk->Find(host)) != 0; }, 10s)) << State();
  desk->Click(deskChat, 400, 438 + 15);  // the input, at the end of the standard reply
  ASSERT_NO_FATAL_FAILURE(ChooseFromEditMenu(deskChat, 400, 438 + 15, 0));
  desk->Type(" menu");
  desk->Key(XK_Return);
  EXPECT_TRUE(SeatShows("bubble=desk|您的请求服务台已经收到，网管马上过去将竭诚为你服务！ menu"))
      << ReadFile(SeatState());
  desk->Key(XK_Return);  // nothing typed
  ASSERT_TRUE(ConsoleShows("box=不可发送空内容！")) << State();
  ASSERT_NO_FATAL_FAILURE(CloseBox());
  desk->Type("box");
  desk->Key(XK_Return);
  EXPECT_TRUE(SeatShows("bubble=desk|box")) << ReadFile(SeatState());
  ASSERT_NO_FATAL_FAILURE(ShowAndHideInputTip(deskChat, 200, 438 + 15));
  desk->Type("tip");
  desk->Key(XK_Return);
  EXPECT_TRUE(SeatShows("bubble=desk|tip")) << ReadFile(SeatState());

  // The callee list of the main window, beside the chat: what is typed once it has closed goes to
  // the main window (the combo keeps the keyboard and takes no text), never into the chat's input,
  // whose Return then finds nothing to send.
  const int panelTop = 560 - 22 - 100;  // above the bottom bar
  const Window below = desk->TopAt(frame, 95, panelTop + 75 + 10), above = desk->TopAt(frame, 95, panelTop + 55 - 10);
  desk->Click(frame, 95, panelTop + 55 + 10);
  Window list = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (auto [y, before] : {std::pair{panelTop + 75 + 10, below}, std::pair{panelTop + 55 - 10, above}})
          if (const Window top = desk->TopAt(frame, 95, y); top != frame && top != before && desk->Title(top).empty())
            list = top;
        return list != 0;
      },
      10s))
      << "no list";
  desk->Click(list, 30, desk->Size(list).second / 6 / 2);  // its first row
  ASSERT_TRUE(Hides(list)) << "the list stays";
  desk->Type("list");
  desk->Click(deskChat, 400, 438 + 15);
  // The window manager moves the focus once it has seen the click: Return waits for it, as a person's would.
  ASSERT_TRUE(WaitUntil([&] { return desk->HoldsFocus(deskChat); }, 10s)) << "the chat never took the keys";
  desk->Key(XK_Return);
  EXPECT_TRUE(ConsoleShows("box=不可发送空内容！")) << ReadFile(SeatState());
  ASSERT_NO_FATAL_FAILURE(CloseBox());
}

}  // namespace
