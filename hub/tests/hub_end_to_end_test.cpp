// The real hub with the plug-in, and its peers on their own loopback addresses:
// a seat on 127.0.0.4, a console on 127.0.0.2, the voice end on 127.0.0.3.
#include "hub_process.h"
#include "log_file.h"
#include "voice_peers.h"

#include <net/protocol/voice_commands.h>

#include <merix/config.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

using peers::Bytes;

class HubEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    clockFile = home.path() + "/clock";
    setenv("TOLVANE_CLOCK_FILE", clockFile.c_str(), 1);
    MoveClockTo(3, 17, 20);
    voicePort = peers::FreeTcpPort();
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", std::to_wstring(voicePort).c_str());
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(console.Port()).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEnd.Port()).c_str());
    for (const char* name :
         {"TOLVANE_CLOUD_PORT", "TOLVANE_DB_PORT", "TOLVANE_DISKLESS_PORT", "TOLVANE_DISCOVERY_PORT"})
      setenv(name, std::to_string(peers::FreeTcpPort()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TOLVANE_CLOCK_FILE");
    ClockSetOffset(0);
  }

  // Moves the clock of every process of this program folder to a local time of today.
  void MoveClockTo(WORD hour, WORD minute, WORD second) {
    const LONGLONG now = (ClockNowMilliseconds() - ClockGetOffset()) / 1000;  // real time
    SYSTEMTIME local;
    ClockSecondsToLocal(now, &local);
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    std::ofstream(clockFile + ".tmp") << (ClockLocalToSeconds(local) - now) * 1000;
    std::rename((clockFile + ".tmp").c_str(), clockFile.c_str());
  }

  // The service comes up at the manager's first tick.
  bool WaitForService() {
    for (int i = 0; i < 200; ++i) {
      peers::TcpPeer probe("127.0.0.1", voicePort);
      if (probe.connected()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::vector<Bytes> JobsOf(DWORD command) {
    std::vector<Bytes> jobs;
    for (const Bytes& job : voiceEnd.Jobs())
      if (peers::U32At(job, 8) == command) jobs.push_back(job);
    return jobs;
  }

  merix_testing::TempHome home;
  std::string clockFile;
  WORD voicePort = 0;
  peers::UdpListener console{"127.0.0.2"};
  peers::FakeVoiceEnd voiceEnd{"127.0.0.3"};
};

const std::string kSettings45 =
    "{\"nomalcastpre\":\"a\",\"timecastbg\":\"b\",\"txtcastpre\":\"c\",\"voicetype\":\"d\",\"arrowtalk\":false,"
    "\"needcastip\":true,\"callinterval\":45,\"calladmintip\":true,\"evasiontip\":true,\"volume\":80,\"area\":true,"
    "\"starttimecast\":true}";

TEST_F(HubEndToEnd, SeatConsoleAndVoiceEndMeetThroughTheHub) {
  HubProcess hub;
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(WaitForService());

  peers::TcpPeer voiceEndLink("127.0.0.3", voicePort);
  EXPECT_EQ(voiceEndLink.Exchange(peers::Request(CMD_VOICEEND_HELLO)).size(), 40u);
  peers::TcpPeer consoleLink("127.0.0.2", voicePort);
  const Bytes hello = consoleLink.Exchange(peers::Request(CMD_MONITOR_HELLO));
  ASSERT_EQ(hello.size(), 45u);
  EXPECT_EQ(hello[40], 1);
  EXPECT_EQ(peers::U32At(hello, 41), inet_addr("127.0.0.3"));

  peers::TcpPeer seat("127.0.0.4", voicePort);
  EXPECT_EQ(seat.Exchange(peers::JsonRequest(CMD_CLIENT_HELLO, "PC-01")).size(), 40u);
  EXPECT_EQ(peers::NarrowAt(seat.Exchange(peers::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":true,\"timeinterval\":30}\n");

  // The seat's call reaches the console and, announced, the voice end.
  const Bytes answer =
      seat.Exchange(peers::JsonRequest(CMD_CALLADMIN, "{\"host_name\":\"PC-01\",\"txt\":\"help\",\"create_time\":5}"));
  ASSERT_EQ(answer.size(), 44u);
  const Bytes push = console.Receive();
  EXPECT_EQ(peers::U32At(push, 8), CMD_CALLADMIN);
  EXPECT_EQ(peers::U32At(push, 40), inet_addr("127.0.0.4"));
  EXPECT_EQ(peers::NarrowAt(push, 44), "{\"create_time\":" + std::to_string(peers::U32At(answer, 40)) +
                                           ",\"host_name\":\"PC-01\",\"txt\":\"help\"}\n");
  ASSERT_TRUE(voiceEnd.WaitForJobs(1));
  EXPECT_EQ(JobsOf(CMD_CALLADMIN_VOICE).size(), 1u);

  // The console's reply reaches the seat on its own link, with the console's echo value.
  const std::string seatIp = std::to_string(inet_addr("127.0.0.4"));
  EXPECT_EQ(consoleLink
                .Exchange(peers::JsonRequest(
                    CMD_SENDMSG2CLIENT,
                    "{\"msg_ip\":\"" + seatIp + "\",\"msg_host\":\"PC-01\",\"msg_time\":1,\"msg_txt\":\"ok\"}", 77))
                .size(),
            40u);
  const Bytes forward = seat.Receive();
  EXPECT_EQ(peers::U32At(forward, 8), CMD_SENDMSG2CLIENT);
  EXPECT_EQ(peers::U32At(forward, 12), 77u);
  const std::string json = peers::NarrowAt(forward, 40);
  EXPECT_EQ(json.rfind("{\"msg_host\":\"PC-01\",\"msg_ip\":\"" + seatIp + "\",\"msg_time\":", 0), 0u);
  EXPECT_NE(json.find(",\"msg_txt\":\"ok\"}\n"), std::string::npos);

  // Settings change; a time for the coming minute fires exactly once.
  EXPECT_EQ(consoleLink.Exchange(peers::JsonRequest(CMD_SAVE_SYSSET, kSettings45)).size(), 40u);
  EXPECT_EQ(peers::NarrowAt(seat.Exchange(peers::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":false,\"timeinterval\":45}\n");
  const Bytes added = consoleLink.Exchange(
      peers::JsonRequest(CMD_ADD_CASTTIME, "{\"voice_id\":31,\"voice_time\":\"03:18\",\"voice_sys\":true}"));
  ASSERT_EQ(added[40], 1);
  MoveClockTo(3, 18, 1);
  for (int i = 0; i < 150 && JobsOf(CMD_PLAY_TIMECAST).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));  // at least one more pass in that minute
  ASSERT_EQ(JobsOf(CMD_PLAY_TIMECAST).size(), 1u) << ReadLogFile(home, "tolvanesev");
  EXPECT_NE(peers::NarrowAt(JobsOf(CMD_PLAY_TIMECAST)[0], 40).find("\"voice_id\":31,"), std::string::npos);

  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
  const std::string log = ReadLogFile(home, "tolvanesev");
  const std::string ending = "tolvanesev: stoped.\n";
  const size_t stopped = log.rfind(ending);
  ASSERT_NE(stopped, std::string::npos);
  const std::string last = log.substr(stopped + ending.size());  // one more line: the separator
  EXPECT_TRUE(last.ends_with(" =============================\n")) << last;
  EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1);

  // The stored settings survive the restart.
  HubProcess again;
  ASSERT_TRUE(WaitForService());
  peers::TcpPeer seatAgain("127.0.0.4", voicePort);
  EXPECT_EQ(peers::NarrowAt(seatAgain.Exchange(peers::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":false,\"timeinterval\":45}\n");
  again.Signal(SIGINT);
  EXPECT_EQ(again.Wait(), 0);
}

TEST_F(HubEndToEnd, BrokenPackagesCloseOnlyTheirOwnLink) {
  HubProcess hub;
  ASSERT_TRUE(WaitForService());
  peers::TcpPeer seat("127.0.0.4", voicePort);
  ASSERT_EQ(seat.Exchange(peers::JsonRequest(CMD_CLIENT_HELLO, "PC-01")).size(), 40u);

  Bytes wrongMagic = peers::Request(CMD_QUERY_CLIENTSET);
  wrongMagic[0] = 'x';
  Bytes oversize = peers::Request(CMD_QUERY_CLIENTSET);
  const DWORD huge = 0x7FFFFFFF;
  std::memcpy(oversize.data() + 4, &huge, 4);
  Bytes tooShort = peers::Request(CMD_QUERY_CLIENTSET);
  const DWORD shortLength = 20;
  std::memcpy(tooShort.data() + 4, &shortLength, 4);
  for (const Bytes& broken : {wrongMagic, oversize, tooShort}) {
    peers::TcpPeer link("127.0.0.5", voicePort);
    ASSERT_TRUE(link.Send(broken));
    EXPECT_TRUE(link.Receive().empty());  // closed without an answer
  }
  {
    // A package cut off by its sender's going away.
    peers::TcpPeer link("127.0.0.5", voicePort);
    Bytes cut = peers::JsonRequest(CMD_CALLADMIN, "{\"host_name\":\"x\"}");
    cut.resize(cut.size() - 3);
    link.Send(cut);
  }
  EXPECT_EQ(peers::NarrowAt(seat.Exchange(peers::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":true,\"timeinterval\":30}\n");

  // One host per service: a second one refuses to start.
  HubProcess second;
  EXPECT_EQ(second.Wait(), 1);
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

}  // namespace
