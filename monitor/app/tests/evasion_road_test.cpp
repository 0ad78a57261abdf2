// The fee-evasion road through real processes: the real hub with its cloud service, fed by the
// fakes of the café (the remote database module, a diskless-boot server, the billing agent and
// the screen-lock agent), the real console on a private X server logged on by synthetic keys, and
// a fake seat agent on 127.0.0.31. The hub's clock is moved through its clock file so that an
// evasion outlasts its two minutes at once; the console keeps the real clock. The console's
// windows are read through its state file.
#include "console_road.h"
#include "evasion_packages.h"

#include <fake_cafe_agents.h>
#include <fake_diskless_server.h>

#include <merix/config.h>
#include <net/protocol/cloud_commands.h>
#include <net/testing/sockets.h>
#include <net/testing/udp_listener.h>

#include <cstdio>

namespace {

const DWORD kSeat = Ipv4(127, 0, 0, 31);
const char kEvasionRow[] = "evasionrow=PC-01|127.0.0.31|";
// Places in the console's frame: the page starts 62 below the top, its list 47 below that.
constexpr int kFirstRowY = kPageTop + 47 + 50 + 20;

class EvasionRoad : public ConsoleRoad {
 protected:
  // The café: one seat, running on the diskless-boot server and billed by nobody; an agent that
  // hears its power requests; the hub's clock in a file of its own.
  void BeforeHub(CafeDatabase& cafe) override {
    AfxSetConfigString(L"config", L"evasiontimeout", L"120");
    AfxSetConfigString(L"config", L"evasionport", std::to_wstring(evasionPort).c_str());
    AfxSetConfigString(L"config", L"seatagentport", std::to_wstring(seatAgent.Port()).c_str());
    cafe.AddSeat(L"PC-01", kSeat, L"00-1A-2B-3C-4D-01");
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 22));
    diskless.SetOnline({kSeat});
    ASSERT_TRUE(diskless.Start());
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(diskless.Port()).c_str(), 1);
    MoveHubClock(0);
    setenv("TOLVANE_CLOCK_FILE", clockFile.c_str(), 1);
  }
  void AfterHub() override {
    unsetenv("TOLVANE_CLOCK_FILE");  // only the hub's clock moves
    agents.Start(cloudPort);
  }
  void TearDown() override {
    agents.Stop();
    unsetenv("TOLVANE_CLOCK_FILE");
    ConsoleRoad::TearDown();
  }

  void MoveHubClock(LONGLONG seconds) {
    offset += seconds;
    std::ofstream(clockFile + ".tmp") << offset * 1000;
    std::rename((clockFile + ".tmp").c_str(), clockFile.c_str());
  }
  // Hub time passes in steps well inside the ten seconds a billing report stays fresh.
  void PassHubSeconds(int seconds) {
    for (int done = 0; done < seconds; done += 4) {
      MoveHubClock(4);
      agents.WaitForReport();
    }
  }
  bool Shows(const std::string& text) { return State().find(text) != std::string::npos; }
  // Lets hub time pass until the console's state holds the text, or not; about 60 real seconds.
  bool HubTimeUntil(const std::function<bool()>& check) {
    for (int round = 0; round < 100; ++round) {
      if (check()) return true;
      PassHubSeconds(8);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return check();
  }
  std::vector<std::wstring> WhiteNames() {
    std::vector<BYTE> reply = CloudLink(cloudPort).Exchange(merix::CMD_QUERY_WHITEUSER);
    std::vector<std::wstring> names;
    if (reply.size() < PACKAGE_HEADER_SIZE + 8) return names;
    package reader(reply.data(), static_cast<DWORD>(reply.size()));
    names.resize(reader.ReadU32());
    reader.ReadU32();
    for (std::wstring& name : names) {
      wchar_t text[64] = {};
      reader.ReadWStr64(text);
      name = text;
      reader.ReadU32();
      reader.ReadWStr64(text);
    }
    return names;
  }
  DWORD HubHistoryRows() {
    std::vector<BYTE> reply = CloudLink(cloudPort).Exchange(merix::CMD_QUERY_EVASION_HISTORY);
    return reply.size() >= PACKAGE_HEADER_SIZE + 4 ? U32At(reply, PACKAGE_HEADER_SIZE) : 0;
  }
  // Clicks a button of the open message box "提示": its confirm button or its close box.
  void AnswerBox(bool confirm) {
    Window box = 0;
    ASSERT_TRUE(Eventually([&] { return (box = desk->Find("提示")) != 0; })) << State();
    const auto [width, height] = desk->Size(box);
    if (confirm)
      desk->Click(box, (width - 2 * 76 - 20) / 2 + 38, height - 15 - 12);
    else
      desk->Click(box, width - 8 - 8, 7 + 8);
    ASSERT_TRUE(Eventually([&] { return desk->Find("提示") == 0; }));
  }

  loopback::UdpListener seatAgent{"127.0.0.31"};
  WORD evasionPort = loopback::FreePort(SOCK_DGRAM);
  FakeDisklessServer diskless{"127.0.0.22", 0};
  std::string clockFile = Home().path() + "/clock";
  LONGLONG offset = 0;
  FakeCafeAgents agents;
};

TEST_F(EvasionRoad, AnUnbilledSeatIsShownWhiteListedRestartedAndKeptInTheHistoryUntilCleared) {
  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));

  // The seat runs unbilled: once the hub counts it as evading, the console shows it within one
  // refresh, counts it in the tab's title and raises the alert.
  ASSERT_TRUE(HubTimeUntil([&] { return Shows(kEvasionRow); })) << State();
  EXPECT_TRUE(Eventually([&] { return Shows("evasiontabs=> 正在逃费(1)|") && Shows("evasionalert=shown 1\n"); }))
      << State();
  EXPECT_TRUE(Shows("|------|"));

  // The row's restart button: the seat's agent gets the 48-byte request with action 1.
  desk->Click(frame, 10 + 700, kFirstRowY);
  const loopback::Bytes power = seatAgent.Receive(10000);
  ASSERT_EQ(power.size(), 48u);
  EXPECT_EQ(loopback::U32At(power, 44), 1u);

  // A list pushed from another address changes nothing.
  {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in from = loopback::Address("127.0.0.9", 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
    const std::vector<BYTE> empty = CurrentEvasionsPackage({}, 0);
    const sockaddr_in to = loopback::Address("127.0.0.1", evasionPort);
    sendto(fd, empty.data(), empty.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
  }
  ASSERT_TRUE(Eventually([&] { return Log().find("evasion list from 127.0.0.9 ignored.") != std::string::npos; }));
  EXPECT_TRUE(Shows(kEvasionRow));

  // "添加为白名单" from the row's menu, tried again while the untitled menu window was not seen,
  // until the hub holds the name. The menu's shadow shows first: the click waits for the menu
  // itself on top.
  for (int attempt = 0; attempt < 3 && WhiteNames().empty(); ++attempt) {
    desk->Click(frame, 60, kFirstRowY);
    desk->RightClick(frame, 60, kFirstRowY);
    const auto menuOnTop = [&] {
      const Window top = desk->TopAt(frame, 60 + 12, kFirstRowY + 8);
      return top != 0 && top != frame && desk->Title(top).empty();
    };
    if (!Eventually(menuOnTop, 10)) continue;
    desk->Click(frame, 60 + 12, kFirstRowY + 8);
    Eventually([&] { return !WhiteNames().empty(); }, 15);
  }
  ASSERT_EQ(WhiteNames(), std::vector<std::wstring>{L"PC-01"}) << State() << Log();
  EXPECT_TRUE(Eventually([&] { return !Shows(kEvasionRow) && Shows("evasiontabs=> 正在逃费(0)|"); })) << State();

  // The white-list dialog lists the seat about a second after it opens, and deletes it.
  desk->Click(frame, 708 + 28, kPageTop + 14 + 10);
  Window dialog = 0;
  ASSERT_TRUE(Eventually([&] { return (dialog = desk->Find("白名单管理")) != 0; }));
  ASSERT_TRUE(Eventually([&] { return Shows("white=PC-01\n"); })) << State();
  desk->Click(dialog, 60, 57 + 25 + 20);
  desk->Click(dialog, 265 + 20, 32 + 10);
  ASSERT_TRUE(Eventually([&] { return !Shows("white=PC-01\n"); })) << State();
  EXPECT_TRUE(WhiteNames().empty());
  desk->Click(dialog, 420 - 5 - 8, 2 + 8);
  ASSERT_TRUE(Eventually([&] { return Shows("whitedialog=closed\n"); }));

  // Off the white list the seat evades again; a billing upload ends it, and the history tab
  // shows its rows.
  ASSERT_TRUE(HubTimeUntil([&] { return Shows(kEvasionRow); })) << State();
  agents.Bill({L"PC-01"});
  ASSERT_TRUE(HubTimeUntil([&] { return !Shows(kEvasionRow); })) << State();
  const DWORD saved = HubHistoryRows();
  ASSERT_GE(saved, 1u);
  desk->Click(frame, 240 + 50, kPageTop + 14 + 12);
  const std::string historyTitle = "> 历史逃费(" + std::to_string(saved) + ")|history";
  ASSERT_TRUE(Eventually([&] { return Shows(historyTitle) && Shows("|                无\n"); })) << State();

  // "清空历史": closed with the close box it empties nothing; confirmed it empties the history.
  desk->Click(frame, 632 + 34, kPageTop + 14 + 10);
  AnswerBox(false);
  desk->Click(frame, 566 + 28, kPageTop + 14 + 10);  // "刷新"
  EXPECT_EQ(HubHistoryRows(), saved);
  EXPECT_TRUE(Eventually([&] { return Shows(historyTitle) && Shows(kEvasionRow); })) << State();
  desk->Click(frame, 632 + 34, kPageTop + 14 + 10);
  AnswerBox(true);
  EXPECT_TRUE(Eventually([&] { return Shows("> 历史逃费(0)|history") && !Shows(kEvasionRow); })) << State();
  EXPECT_EQ(HubHistoryRows(), 0u);
}

}  // namespace
