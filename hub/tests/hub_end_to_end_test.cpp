// The real hub with the plug-in, and its peers on their own loopback addresses:
// a seat on 127.0.0.4, a console on 127.0.0.2 (logged on), the voice end on 127.0.0.3.
#include <cafe_outside.h>
#include "hub_process.h"

#include <net/testing/log_file.h>
#include <net/testing/packages.h>
#include <net/testing/recording_peer.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>
#include <net/testing/udp_listener.h>

#include <net/protocol/voice_commands.h>

#include <merix/config.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using loopback::Bytes;

class HubEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    clockFile = home.path() + "/clock";
    setenv("TOLVANE_CLOCK_FILE", clockFile.c_str(), 1);
    MoveClockTo(3, 17, 20);
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", L"0");  // the hub takes a free port and tells it
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(console.Port()).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEnd.Port()).c_str());
    // Every pass then logs each silent seat: a line that tells a pass has run.
    AfxSetConfigString(L"config", L"debug", L"1");
    AfxSetConfigString(L"config", L"cloudport", L"0");
    ASSERT_TRUE(outside.Start());
  }
  void TearDown() override {
    unsetenv("TOLVANE_CLOCK_FILE");
    unsetenv("TOLVANE_CLOUD_PORT");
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

  // The service comes up at the manager's first tick and tells its port once it serves.
  bool WaitForService(HubProcess& hub) {
    voicePort = hub.ServicePort("VoiceSev");
    return voicePort != 0;
  }

  // Waits until the hub's voice pass has logged the silent seat count more times than now.
  bool WaitForPasses(int count) {
    const std::string seatGone = "客户端[127.0.0.4]断开...";
    const int before = Occurrences(ReadLogFile(home, "tolvanesev"), seatGone);
    for (int i = 0; i < 600; ++i) {
      if (Occurrences(ReadLogFile(home, "tolvanesev"), seatGone) >= before + count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::vector<Bytes> JobsOf(DWORD command) {
    std::vector<Bytes> jobs;
    for (const Bytes& job : voiceEnd.Packages())
      if (loopback::U32At(job, 8) == command) jobs.push_back(job);
    return jobs;
  }

  merix_testing::TempHome home;
  std::string clockFile;
  WORD voicePort = 0;
  loopback::UdpListener console{"127.0.0.2"};
  loopback::RecordingPeer voiceEnd{"127.0.0.3"};
  CafeOutside outside{(home / "cafe.db").string()};
};

const std::string kSettings45 =
    "{\"nomalcastpre\":\"a\",\"timecastbg\":\"b\",\"txtcastpre\":\"c\",\"voicetype\":\"d\",\"arrowtalk\":false,"
    "\"needcastip\":true,\"callinterval\":45,\"calladmintip\":true,\"evasiontip\":true,\"volume\":80,\"area\":true,"
    "\"starttimecast\":true}";

TEST_F(HubEndToEnd, SeatConsoleAndVoiceEndMeetThroughTheHub) {
  HubProcess hub;
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(WaitForService(hub));

  loopback::TcpPeer voiceEndLink("127.0.0.3", voicePort);
  EXPECT_EQ(voiceEndLink.Exchange(loopback::Request(CMD_VOICEEND_HELLO)).size(), 40u);
  loopback::TcpPeer consoleLogon("127.0.0.2", hub.ServicePort("CloudSev"));
  ASSERT_TRUE(LogOnConsole(consoleLogon, outside.passwordNumber));
  loopback::TcpPeer consoleLink("127.0.0.2", voicePort);
  const Bytes hello = consoleLink.Exchange(loopback::Request(CMD_MONITOR_HELLO));
  ASSERT_EQ(hello.size(), 45u);
  EXPECT_EQ(hello[40], 1);
  EXPECT_EQ(loopback::U32At(hello, 41), inet_addr("127.0.0.3"));

  loopback::TcpPeer seat("127.0.0.4", voicePort);
  EXPECT_EQ(seat.Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-01")).size(), 40u);
  EXPECT_EQ(loopback::NarrowAt(seat.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":true,\"timeinterval\":30}\n");

  // The seat's call reaches the console and, announced, the voice end.
  const Bytes answer = seat.Exchange(
      loopback::JsonRequest(CMD_CALLADMIN, "{\"host_name\":\"PC-01\",\"txt\":\"help\",\"create_time\":5}"));
  ASSERT_EQ(answer.size(), 44u);
  const Bytes push = console.Receive();
  EXPECT_EQ(loopback::U32At(push, 8), CMD_CALLADMIN);
  EXPECT_EQ(loopback::U32At(push, 40), inet_addr("127.0.0.4"));
  EXPECT_EQ(loopback::NarrowAt(push, 44), "{\"create_time\":" + std::to_string(loopback::U32At(answer, 40)) +
                                              ",\"host_name\":\"PC-01\",\"txt\":\"help\"}\n");
  ASSERT_FALSE(voiceEnd.WaitFor(1).empty());
  EXPECT_EQ(JobsOf(CMD_CALLADMIN_VOICE).size(), 1u);

  // The console's reply reaches the seat on its own link, with the console's echo value.
  const std::string seatIp = std::to_string(inet_addr("127.0.0.4"));
  EXPECT_EQ(consoleLink
                .Exchange(loopback::JsonRequest(
                    CMD_SENDMSG2CLIENT,
                    "{\"msg_ip\":\"" + seatIp + "\",\"msg_host\":\"PC-01\",\"msg_time\":1,\"msg_txt\":\"ok\"}", 77))
                .size(),
            40u);
  const Bytes forward = seat.Receive();
  EXPECT_EQ(loopback::U32At(forward, 8), CMD_SENDMSG2CLIENT);
  EXPECT_EQ(loopback::U32At(forward, 12), 77u);
  const std::string json = loopback::NarrowAt(forward, 40);
  EXPECT_EQ(json.rfind("{\"msg_host\":\"PC-01\",\"msg_ip\":\"" + seatIp + "\",\"msg_time\":", 0), 0u);
  EXPECT_NE(json.find(",\"msg_txt\":\"ok\"}\n"), std::string::npos);

  // Settings change; a time for the coming minute fires exactly once.
  EXPECT_EQ(consoleLink.Exchange(loopback::JsonRequest(CMD_SAVE_SYSSET, kSettings45)).size(), 40u);
  EXPECT_EQ(loopback::NarrowAt(seat.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":false,\"timeinterval\":45}\n");
  const Bytes added = consoleLink.Exchange(
      loopback::JsonRequest(CMD_ADD_CASTTIME, "{\"voice_id\":31,\"voice_time\":\"03:18\",\"voice_sys\":true}"));
  ASSERT_EQ(added[40], 1);
  // Half a minute on: the seat has been silent long enough for every pass to log it.
  MoveClockTo(3, 18, 30);
  for (int i = 0; i < 300 && JobsOf(CMD_PLAY_TIMECAST).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The firing pass logged the seat before its casts; two more lines end one whole pass after it.
  ASSERT_TRUE(WaitForPasses(2));
  ASSERT_EQ(JobsOf(CMD_PLAY_TIMECAST).size(), 1u) << ReadLogFile(home, "tolvanesev");
  EXPECT_NE(loopback::NarrowAt(JobsOf(CMD_PLAY_TIMECAST)[0], 40).find("\"voice_id\":31,"), std::string::npos);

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
  ASSERT_TRUE(WaitForService(again));
  loopback::TcpPeer seatAgain("127.0.0.4", voicePort);
  EXPECT_EQ(loopback::NarrowAt(seatAgain.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":false,\"timeinterval\":45}\n");
  again.Signal(SIGINT);
  EXPECT_EQ(again.Wait(), 0);
}

TEST_F(HubEndToEnd, BrokenPackagesCloseOnlyTheirOwnLink) {
  HubProcess hub;
  ASSERT_TRUE(WaitForService(hub));
  loopback::TcpPeer seat("127.0.0.4", voicePort);
  ASSERT_EQ(seat.Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-01")).size(), 40u);

  Bytes wrongMagic = loopback::Request(CMD_QUERY_CLIENTSET);
  wrongMagic[0] = 'x';
  Bytes oversize = loopback::Request(CMD_QUERY_CLIENTSET);
  const DWORD huge = 0x7FFFFFFF;
  std::memcpy(oversize.data() + 4, &huge, 4);
  Bytes tooShort = loopback::Request(CMD_QUERY_CLIENTSET);
  const DWORD shortLength = 20;
  std::memcpy(tooShort.data() + 4, &shortLength, 4);
  for (const Bytes& broken : {wrongMagic, oversize, tooShort}) {
    loopback::TcpPeer link("127.0.0.5", voicePort);
    ASSERT_TRUE(link.Send(broken));
    EXPECT_TRUE(link.Receive().empty());  // closed without an answer
  }
  {
    // A package cut off by its sender's going away.
    loopback::TcpPeer link("127.0.0.5", voicePort);
    Bytes cut = loopback::JsonRequest(CMD_CALLADMIN, "{\"host_name\":\"x\"}");
    cut.resize(cut.size() - 3);
    link.Send(cut);
  }
  EXPECT_EQ(loopback::NarrowAt(seat.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":true,\"timeinterval\":30}\n");

  // One host per service: a second one refuses to start.
  HubProcess second;
  EXPECT_EQ(second.Wait(), 1);
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

// The port files say which ports a running hub's services listen on: a second hub, refused, leaves
// them, and they go with the hub that wrote them.
TEST_F(HubEndToEnd, ThePortFilesLastAsLongAsTheHubThatWroteThem) {
  HubProcess hub;
  ASSERT_TRUE(WaitForService(hub));
  ASSERT_NE(hub.ServicePort("CloudSev"), 0);
  const std::filesystem::path files[] = {home / "VoiceSev.port", home / "CloudSev.port"};
  HubProcess second({}, HubProcess::PortFiles::Leave);
  EXPECT_EQ(second.Wait(), 1);
  for (const auto& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
  for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

// One peer that opens more silent connections than its address's share takes no more than the
// share of either service: a seat on another address is still answered. The services' limit is
// lowered below the peer's count, where without the share the peer alone would fill it.
TEST_F(HubEndToEnd, SilentConnectionsFromOneAddressLeaveOtherSeatsServed) {
  constexpr int kShare = 8;    // maxconnectionsperip
  constexpr int kSilent = 12;  // four beyond the share: too few for the system to turn the address away
  AfxSetConfigString(L"config", L"maxconnections", L"10");
  HubProcess hub;
  ASSERT_TRUE(WaitForService(hub));
  const WORD cloudPort = hub.ServicePort("CloudSev");
  ASSERT_NE(cloudPort, 0);
  const struct {
    const char* name;
    WORD port;
    Bytes request;
  } services[] = {
      {"voice", voicePort, loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-01")},
      {"cloud", cloudPort, loopback::Request(0x1234)},  // an unknown command has its error reply
  };
  for (const auto& service : services) {
    SCOPED_TRACE(service.name);
    std::vector<std::unique_ptr<loopback::TcpPeer>> silent;
    for (int i = 0; i < kSilent; ++i) {
      silent.push_back(std::make_unique<loopback::TcpPeer>("127.0.0.6", service.port));
      ASSERT_TRUE(silent.back()->connected());
    }
    // Beyond the share: closed at once, whichever they are (the listening sockets that share the
    // port take them in no set order).
    const auto closed = [&] {
      return std::count_if(silent.begin(), silent.end(), [](const auto& peer) {
        char byte;
        const ssize_t n = recv(peer->fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      });
    };
    for (int i = 0; i < 500 && closed() < kSilent - kShare; ++i) usleep(10000);
    EXPECT_EQ(closed(), kSilent - kShare);
    loopback::TcpPeer seat("127.0.0.4", service.port);
    EXPECT_GE(seat.Exchange(service.request).size(), 40u);
  }
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"),
                        "connection limit of one address reached, new connections refused.(max=8,ip=127.0.0.6)"),
            2);
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

}  // namespace
