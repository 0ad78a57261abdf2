// What `make demo` shows, through the real programs: the hub, the console on a private X server,
// and the stand-ins of the voice end and of the diskless-boot server as their own processes,
// with the sample café's seats in the database (billed by an in-process billing agent). A
// broadcast played on the console is spoken by the voice end, "空机播报" announces the seat that
// runs unbilled, and the fee-evasion page shows it. The hub's clock is moved through its clock
// file so that the evasion outlasts its two minutes at once.
#include "console_road.h"

#include <fake_cafe_agents.h>
#include <sample_cafe.h>

#include <merix/config.h>
#include <net/protocol/cloud_commands.h>
#include <win/unicode.h>

#include <cstdio>

namespace {

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class DemoRoad : public ConsoleRoad {
 protected:
  void BeforeHub(CafeDatabase& cafe) override {
    for (const SampleSeat& seat : SampleSeats()) {
      cafe.AddSeat(seat.name, SampleSeatIp(seat), seat.mac);
      if (seat.billed) billed.emplace_back(seat.name);
    }
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 1));
    // The console's port for the hub's evasion pushes: one of its own, away from other consoles.
    AfxSetConfigString(L"config", L"evasionport", std::to_wstring(loopback::FreePort(SOCK_DGRAM)).c_str());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    diskless = Started("tolvane_diskless", "");  // at the port of TOLVANE_DISKLESS_PORT
    std::ofstream(clockFile) << 0;
    setenv("TOLVANE_CLOCK_FILE", clockFile.c_str(), 1);
  }
  void AfterHub() override {
    unsetenv("TOLVANE_CLOCK_FILE");  // only the hub's clock moves
    agents.Bill(billed);
    agents.Start(cloudPort);
    voiceEnd = Started("tolvane_voice_end", "--address=127.0.0.3");
    // Bounds are generous: a sanitized program starts and speaks slowly on a busy machine.
    ASSERT_TRUE(Eventually([&] { return VoiceEndSaid("registered with the voice service"); }, 60))
        << ReadFile(VoiceEndOutput());
  }
  void TearDown() override {
    agents.Stop();
    ConsoleRoad::TearDown();
    voiceEnd.reset();
    diskless.reset();
    unsetenv("TOLVANE_CLOCK_FILE");
    unsetenv("SDL_AUDIODRIVER");
  }

  // A stand-in with its output in a file of the program folder.
  std::unique_ptr<Child> Started(const std::string& program, const std::string& arguments) {
    const std::string output = Home().path() + "/" + program + ".out";
    return std::make_unique<Child>("/bin/sh", std::vector<std::string>{"-c", "exec " + bin + program + " " + arguments +
                                                                                 " > " + output + " 2>&1"});
  }
  std::string VoiceEndOutput() const { return Home().path() + "/tolvane_voice_end.out"; }
  bool VoiceEndSaid(const std::string& text) const {
    return ReadFile(VoiceEndOutput()).find(text) != std::string::npos;
  }
  bool Shows(const std::string& text) { return State().find(text) != std::string::npos; }
  // Hub time passes in steps well inside the ten seconds a billing report stays fresh.
  void PassHubSeconds(int seconds) {
    for (int done = 0; done < seconds; done += 4) {
      clockOffset += 4;
      std::ofstream(clockFile + ".tmp") << clockOffset * 1000;
      std::rename((clockFile + ".tmp").c_str(), clockFile.c_str());
      agents.WaitForReport();
    }
  }
  bool HubListsIdleSeats() {
    const std::vector<BYTE> reply = CloudLink(cloudPort).Exchange(merix::CMD_QUERY_SUSPECTS);
    return reply.size() >= PACKAGE_HEADER_SIZE + 4 && U32At(reply, PACKAGE_HEADER_SIZE) >= 1;
  }

  std::vector<std::wstring> billed;
  std::unique_ptr<Child> diskless;
  std::unique_ptr<Child> voiceEnd;
  FakeCafeAgents agents;
  std::string clockFile = Home().path() + "/clock";
  LONGLONG clockOffset = 0;
};

TEST_F(DemoRoad, ABroadcastIsSpokenTheIdleSeatAnnouncedAndTheUnbilledSeatShownEvading) {
  const Window frame = desk->Find("QelvoOrvessa");
  ASSERT_NE(frame, 0u);
  desk->Click(frame, 400, 42);  // the third tab, "语音广播"
  ASSERT_TRUE(Eventually(
      [&] {
        const std::string state = State();
        return state.find("page=2\n") != std::string::npos && !StateLines(state, "common=").empty() &&
               state.find("hint=温馨提示：语音播放功能已准备就绪") != std::string::npos;  // the voice end is known
      },
      60))
      << State();

  // The first common broadcast's play button: the voice end names its words.
  const std::string row = StateLines(State(), "common=").front();
  const std::string words = row.substr(row.find('|') + 1);
  const auto played = Clock::now();
  desk->Click(frame, 10 + 550 - 126 + 10, kPageTop + 40 + 20);
  ASSERT_TRUE(Eventually([&] { return VoiceEndSaid("speaking: " + words); }, 60)) << ReadFile(VoiceEndOutput());
  std::printf("broadcast played to words spoken: %lld ms\n", MillisecondsSince(played));

  // "空机播报": every idle seat marked and announced once the broadcast throttle lets it go.
  const auto hubStarted = Clock::now();
  ASSERT_TRUE(Eventually([&] { return HubListsIdleSeats(); }, 60)) << "the hub lists no idle seat";
  std::printf("idle seats known to the hub after: %lld ms\n", MillisecondsSince(hubStarted));
  desk->Click(frame, 590 + 80, kPageTop + 373 + 30 + 25);
  Window dialog = 0;
  ASSERT_TRUE(Eventually([&] { return (dialog = desk->Find("空机播报")) != 0; }, 60));
  desk->Click(dialog, 10 + 8, 322 + 12);    // 全选
  desk->Click(dialog, 148 + 36, 322 + 10);  // 刷新
  ASSERT_TRUE(Eventually(
      [&] {
        desk->Click(dialog, 238 + 36, 322 + 10);  // 播报
        return Eventually([&] { return VoiceEndSaid("speaking: 空闲机器："); }, 3);
      },
      90))
      << State() << ReadFile(VoiceEndOutput());
  const std::string output = ReadFile(VoiceEndOutput());
  const std::string announced = output.substr(output.find("speaking: 空闲机器："));
  const std::string announcement = announced.substr(0, announced.find('\n'));
  EXPECT_NE(announcement.find("A03"), std::string::npos) << announcement;  // runs unbilled
  EXPECT_EQ(announcement.find("A01"), std::string::npos) << announcement;  // billed
  desk->Click(dialog, 420 - 4 - 8, 2 + 8);                                 // its close button
  ASSERT_TRUE(Eventually([&] { return desk->Find("空机播报") == 0; }));

  // The fee-evasion page: the unbilled seat once its evasion has lasted the hub's two minutes.
  desk->Click(frame, 80, 42);  // the first tab, "逃费监控"
  bool shown = false;
  for (int round = 0; round < 60 && !shown; ++round) {
    PassHubSeconds(8);
    shown = Eventually([&] { return Shows("evasionrow=A03|127.0.0.6|"); }, 1);
  }
  ASSERT_TRUE(shown) << State() << Log() << ReadFile(Home().path() + "/log/tolvanesev.log");
  EXPECT_FALSE(Shows("evasionrow=A01|"));
  EXPECT_TRUE(Eventually([&] { return Shows("evasionalert=shown 1\n"); })) << State();
}

}  // namespace
