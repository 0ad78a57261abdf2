// The broadcast road through real processes: the real hub with its voice service and voice.db,
// the real console on a private X server, logged on by synthetic keys, and a fake voice end on
// 127.0.0.5 registered with the voice service. The console's windows are read through its state
// file; the voice end's side is read from what it receives.
#include "console_road.h"

#include <fake_cafe_agents.h>
#include <fake_diskless_server.h>

#include <net/json/json_body.h>
#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/recording_peer.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <thread>

namespace {

constexpr DWORD kVoiceEndIp = 0x0500007F;  // 127.0.0.5
constexpr int kListLeft = 10, kHeader = 40, kRow = 40, kListHeight = 370;

std::string JobJson(const std::vector<BYTE>& job) {
  package reader(const_cast<BYTE*>(job.data()), static_cast<DWORD>(job.size()));
  if (U32At(job, 8) == CMD_NULLHOST_CAST) reader.ReadU32();  // the time it was sent
  auto text = std::make_unique<char[]>(65536);
  reader.ReadStr65535(text.get());
  return text.get();
}

class CastRoad : public ConsoleRoad {
 protected:
  void SetUp() override {
    ConsoleRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    voiceEnd = std::make_unique<loopback::RecordingPeer>("127.0.0.5", voiceEndPort);
    registration = std::make_unique<ScriptedSeat>(voicePort, kVoiceEndIp);
    ASSERT_FALSE(registration->Ask(CMD_VOICEEND_HELLO, "").empty());
    // A voice end says hello every few seconds: a service that hears none for 30 s takes it for
    // gone, and a slow run outlasts that.
    hellos = std::jthread([this](std::stop_token stop) {
      std::mutex idle;
      std::condition_variable_any pause;
      std::unique_lock<std::mutex> hold(idle);
      while (!pause.wait_for(hold, stop, std::chrono::seconds(5), [] { return false; }) && !stop.stop_requested())
        registration->Ask(CMD_VOICEEND_HELLO, "");
    });
    OpenPage();
  }

  void TearDown() override {
    hellos = {};  // before the hub goes
    ConsoleRoad::TearDown();
  }

  void OpenPage() {
    frame = desk->Find("QelvoOrvessa");
    ASSERT_NE(frame, 0u);
    desk->Click(frame, 400, 42);  // the third tab, "语音广播"
    ASSERT_TRUE(Eventually([&] {
      const std::string state = State();
      return state.find("page=2\n") != std::string::npos && StateLines(state, "common=").size() >= 10 &&
             state.find("hint=温馨提示：语音播放功能已准备就绪") != std::string::npos;  // the voice end is known
    })) << State();
  }

  // The window point of a button of a common-list row, once the list is scrolled to its end.
  std::pair<int, int> RowButton(const std::string& row, int button) {
    const auto rows = StateLines(State(), "common=");
    const int index = static_cast<int>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    EXPECT_LT(index, static_cast<int>(rows.size())) << row;
    desk->Wheel(frame, 200, kPageTop + 200, 200);
    const int scrolled = std::max(0, static_cast<int>(rows.size()) * kRow - (kListHeight - kHeader));
    const int y = kPageTop + kHeader + index * kRow - scrolled + kRow / 2;
    return {kListLeft + 550 - 126 + button * 42 + 10, y};
  }
  void Press(const std::string& row, int button) {
    const auto [x, y] = RowButton(row, button);
    desk->Click(frame, x, y);
  }
  bool Shows(const std::string& line) {
    return Eventually([&] { return State().find(line + "\n") != std::string::npos; });
  }
  Window WaitFor(const std::string& title, int height = -1) {
    Window window = 0;
    Eventually([&] { return (window = desk->Find(title, height)) != 0; });
    return window;
  }
  // Lower-case letters, digits and blanks: the keys are typed without shift.
  void TypeInto(Window window, int x, int y, const std::string& text) {
    desk->Click(window, x, y);
    desk->Type(text);
  }
  // The timed-broadcast dialog from the right "添加", then its theme manager.
  void OpenThemeManager(Window& timed, Window& manager) {
    desk->Click(frame, 740 + 25, kPageTop + 10 + 10);  // the right "添加"
    timed = WaitFor("添加定时广播", 370);
    ASSERT_NE(timed, 0u);
    desk->Click(timed, 360, 50);  // 管理主题
    manager = WaitFor("管理主题");
    ASSERT_NE(manager, 0u);
  }
  // The jobs of the voice end with that command, in order, after count jobs have come.
  std::vector<std::vector<BYTE>> Jobs(size_t count) { return voiceEnd->WaitFor(count); }

  std::unique_ptr<loopback::RecordingPeer> voiceEnd;
  std::unique_ptr<ScriptedSeat> registration;
  std::jthread hellos;  // the only user of registration once the set-up is done
  Window frame = 0;
};

TEST_F(CastRoad, ACommonBroadcastIsStoredPlayedThrottledKeptOverARestartAndDeleted) {
  desk->Click(frame, 505 + 25, kPageTop + 10 + 10);  // the left "添加"
  Window dialog = WaitFor("添加常用广播");
  ASSERT_NE(dialog, 0u);
  TypeInto(dialog, 200, 52, "opening");
  TypeInto(dialog, 200, 150, "welcome all");
  desk->Click(dialog, 210, 330);  // 确定
  ASSERT_TRUE(Shows("common=opening|welcome all")) << State();

  Press("opening|welcome all", 1);
  dialog = WaitFor("修改常用广播");
  ASSERT_NE(dialog, 0u);
  desk->Click(dialog, 370, 290);
  desk->Key(XK_End);
  desk->Type(" again");
  desk->Click(dialog, 210, 330);
  ASSERT_TRUE(Shows("common=opening|welcome all again")) << State();

  const size_t before = voiceEnd->Packages().size();
  Press("opening|welcome all again", 0);
  ASSERT_TRUE(Eventually([&] { return voiceEnd->Packages().size() > before; }));
  const auto played = Jobs(before + 1).back();
  EXPECT_EQ(U32At(played, 8), CMD_PLAY_NOMALCAST);
  const Json::Value job = ParseJsonBody(JobJson(played));
  EXPECT_EQ(JsonText(job, "voice_theme"), "opening");
  EXPECT_EQ(JsonText(job, "voice_content"), "welcome all again");
  EXPECT_EQ(JsonInt(job, "voice_volume"), 100);  // the service's settings on a fresh database
  EXPECT_EQ(JsonInt(job, "voice_type"), 1);
  EXPECT_TRUE(job.isMember("voice_pre") && job.isMember("voice_bg"));
  EXPECT_GT(JsonInt(job, "voice_id"), 30);
  EXPECT_FALSE(JsonBool(job, "voice_sys"));

  Press("opening|welcome all again", 0);  // inside 15 s: the countdown, nothing sent
  // Whichever second a slow console shows, the hint counts down.
  ASSERT_TRUE(Eventually([&] { return State().find("hint=温馨提示：语音端繁忙，请") != std::string::npos; }))
      << State() << "jobs: " << voiceEnd->Packages().size() - before;
  desk->Click(frame, 590 + 80, kPageTop + 373 + 30 + 25);  // "空机播报"
  dialog = WaitFor("空机播报");
  ASSERT_NE(dialog, 0u);
  desk->Click(dialog, 420 - 92 + 36, 350 - 42 + 14 + 10);  // 停止
  ASSERT_TRUE(Eventually([&] { return voiceEnd->Packages().size() > before + 1; }));
  const auto stopped = Jobs(before + 2)[before + 1];  // the next job after the play is the stop
  EXPECT_EQ(U32At(stopped, 8), CMD_NULLHOST_CAST);
  EXPECT_FALSE(JsonBool(ParseJsonBody(JobJson(stopped)), "bPlay"));
  desk->Click(dialog, 420 - 4 - 8, 2 + 8);  // its close button
  ASSERT_TRUE(Eventually([&] { return desk->Find("空机播报") == 0; }));

  ASSERT_NO_FATAL_FAILURE(StopConsole());  // the list comes back from voice.db
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ASSERT_TRUE(Shows("common=opening|welcome all again")) << State();
  Press("opening|welcome all again", 2);
  ASSERT_TRUE(Eventually([&] {
    const auto rows = StateLines(State(), "common=");
    return !rows.empty() && std::find(rows.begin(), rows.end(), "opening|welcome all again") == rows.end();
  })) << State();
}

TEST_F(CastRoad, ANewThemeIsStoredAndASecondOfTheSameNameSaysItExists) {
  Window timed = 0, manager = 0;
  ASSERT_NO_FATAL_FAILURE(OpenThemeManager(timed, manager));
  for (const char* content : {"eat now", "eat later"}) {
    desk->Click(manager, 60, 332);  // 新增主题
    const Window editor = WaitFor("新增主题", 350);
    ASSERT_NE(editor, 0u);
    TypeInto(editor, 200, 52, "lunch");
    TypeInto(editor, 200, 150, content);
    desk->Click(editor, 210, 330);  // 确定
    if (std::string(content) == "eat now") {
      ASSERT_TRUE(Shows("theme=lunch|eat now")) << State();
      ASSERT_TRUE(Eventually([&] { return desk->Find("新增主题", 350) == 0; }));
      continue;
    }
    ASSERT_TRUE(Shows("box=主题添加失败，原因：已存在")) << State();
    EXPECT_NE(desk->Find("新增主题", 350), 0u);  // the editor stays, with its input
  }
  EXPECT_EQ(StateLines(State(), "theme=lunch").size(), 1u);
}

// The combos' lists are untitled pop-up windows below their combo, 26 px a line.
TEST_F(CastRoad, ATimedThemeWithTwoTimesReachesTheServiceAsTwoRows) {
  Window timed = 0, manager = 0;
  ASSERT_NO_FATAL_FAILURE(OpenThemeManager(timed, manager));
  desk->Click(manager, 60, 332);  // 新增主题
  const Window editor = WaitFor("新增主题", 350);
  ASSERT_NE(editor, 0u);
  TypeInto(editor, 200, 52, "lunch");
  TypeInto(editor, 200, 150, "eat now");
  desk->Click(editor, 210, 330);  // 确定
  ASSERT_TRUE(Shows("theme=lunch|eat now")) << State();
  ASSERT_TRUE(Eventually([&] { return desk->Find("新增主题", 350) == 0; }));
  desk->Click(manager, 210, 332);  // 确定
  ASSERT_TRUE(Eventually([&] { return desk->Find("管理主题") == 0; }));

  // Opens the combo at (x, y) of the dialog, turns its list notches down (three lines each, up to
  // the list's end) and clicks the list at that height. The list's shadow shows first: the wheel waits
  // for the untitled list itself on top, or its notches would go to the shadow.
  const auto choose = [&](int x, int y, int notches, int listY) {
    const int before = desk->ViewableCount();
    desk->Click(timed, x + 10, y + 10);
    const int wheelY = y + 20 + 40;
    ASSERT_TRUE(Eventually([&] {
      const Window top = desk->TopAt(timed, x + 10, wheelY);
      return top != 0 && top != timed && desk->Title(top).empty();
    })) << "no list";
    if (notches) desk->Wheel(timed, x + 10, wheelY, notches);
    desk->Click(timed, x + 10, y + 20 + listY);
    ASSERT_TRUE(Eventually([&] { return desk->ViewableCount() == before; })) << "the list stays";
  };
  const auto line = [](int index, int notches) { return index * 26 + 13 - notches * 3 * 26; };
  // "lunch": the last of eight lines once the list is at its end
  ASSERT_NO_FATAL_FAILURE(choose(100, 40, 40, 7 * 26 + 13));
  ASSERT_NO_FATAL_FAILURE(choose(100, 185, 2, line(8, 2)));
  desk->Click(timed, 260 + 20, 185 + 10);  // 新增
  ASSERT_NO_FATAL_FAILURE(choose(100, 185 + 24, 3, line(12, 3)));
  ASSERT_NO_FATAL_FAILURE(choose(165, 185 + 24, 9, line(30, 9)));
  desk->Click(timed, 210 - 40 + 40, 370 - 30 + 10);  // 确定
  // Each time is its own request and comes back as its own row, beside the service's stock rows.
  ASSERT_TRUE(Shows("timed=08:00|lunch")) << State();
  ASSERT_TRUE(Shows("timed=12:30|lunch")) << State();
  const auto rows = StateLines(State(), "timed=");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.ends_with("|lunch"); }), 2);
  EXPECT_TRUE(Eventually([&] { return desk->Find("添加定时广播", 370) == 0; }));
}

// A café with one seat running on the diskless-boot server without the seat assistant: the hub
// counts it idle.
class IdleSeatRoad : public CastRoad {
 protected:
  void BeforeHub(CafeDatabase& cafe) override {
    cafe.AddSeat(L"PC-01", kIdleSeat, L"00-1A-2B-3C-4D-01");
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 22));
    diskless.SetOnline({kIdleSeat});
    ASSERT_TRUE(diskless.Start());
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(diskless.Port()).c_str(), 1);
  }
  void AfterHub() override { unsetenv("TOLVANE_DISKLESS_PORT"); }
  bool HubListsTheIdleSeat() {
    const std::vector<BYTE> reply = CloudLink(cloudPort).Exchange(merix::CMD_QUERY_SUSPECTS);
    return reply.size() >= PACKAGE_HEADER_SIZE + 4 && U32At(reply, PACKAGE_HEADER_SIZE) == 1;
  }

  const DWORD kIdleSeat = Ipv4(127, 0, 0, 31);
  FakeDisklessServer diskless{"127.0.0.22", 0};
};

TEST_F(IdleSeatRoad, TheMarkedIdleSeatsAreAnnouncedByTheVoiceEnd) {
  ASSERT_TRUE(Eventually([&] { return HubListsTheIdleSeat(); }, 60)) << "the hub lists no idle seat";
  desk->Click(frame, 590 + 80, kPageTop + 373 + 30 + 25);  // "空机播报"
  const Window dialog = WaitFor("空机播报");
  ASSERT_NE(dialog, 0u);
  desk->Click(dialog, 10 + 8, 322 + 12);  // 全选: marks the rows on screen and those a fetch brings
  // Until the fetched rows are in, 播报 has no names and sends a stop; then it sends the announcement.
  // Each try refreshes first: a second click on 播报 at once would be a double click.
  Json::Value job;
  ASSERT_TRUE(Eventually(
      [&] {
        const size_t before = voiceEnd->Packages().size();
        desk->Click(dialog, 148 + 36, 322 + 10);  // 刷新
        desk->Click(dialog, 238 + 36, 322 + 10);  // 播报
        if (!Eventually([&] { return voiceEnd->Packages().size() > before; }, 5)) return false;
        const auto sent = Jobs(before + 1)[before];
        job = ParseJsonBody(JobJson(sent));
        return U32At(sent, 8) == CMD_NULLHOST_CAST && JsonBool(job, "bPlay");
      },
      40))
      << State();
  EXPECT_EQ(JsonText(job, "voice_host"), "PC-01");
}

}  // namespace
