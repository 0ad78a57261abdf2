// Who may do what, through the real hub: a seat with its own links (127.0.0.44) tries the
// console's, the billing agent's and the voice end's commands on both services; none changes
// anything, none is answered, and each service logs it once. The console that logged on
// (127.0.0.2), the bound billing agent (127.0.0.9) and the bound voice end (127.0.0.3) still do
// theirs. A second seat (127.0.0.45) is the one the first tries to reach.
#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

#include "hub_process.h"
#include "hub_with_cafe.h"
#include "package_builder.h"

#include <net/testing/tcp_peer.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

namespace {

using loopback::Bytes;
using namespace merix;

const char kSeat[] = "127.0.0.44";
const char kOtherSeat[] = "127.0.0.45";
const char kConsole[] = "127.0.0.2";

const std::string kSettings45 =
    "{\"nomalcastpre\":\"a\",\"timecastbg\":\"b\",\"txtcastpre\":\"c\",\"voicetype\":\"d\",\"arrowtalk\":false,"
    "\"needcastip\":false,\"callinterval\":45,\"calladmintip\":true,\"evasiontip\":true,\"volume\":80,\"area\":true,"
    "\"starttimecast\":true}";
const std::string kNewCast =
    "{\"voice_id\":0,\"voice_theme\":\"free drinks\",\"voice_content\":\"at the desk\",\"voice_sys\":false}";

Bytes CloudRequest(DWORD command, const std::vector<std::wstring>& names = {}, bool withCount = false) {
  PackageBuilder request(command);
  if (withCount) request->WriteU32(static_cast<DWORD>(names.size()));
  for (const std::wstring& name : names) request->WriteWStr(name.c_str());
  return request.Bytes();
}
// An upload of the billing agent: the names it bills.
Bytes Upload(const std::wstring& name) {
  PackageBuilder request(CMD_ASSIST_UPLOAD);
  request->WriteU32(6);
  request->WriteU32(1);
  request->WriteWStr(name.c_str());
  return request.Bytes();
}
Bytes AgentStatus() {
  PackageBuilder request(CMD_ASSIST_STATUS);
  request->WriteU32(inet_addr("127.0.0.9"));
  request->WriteByte(1);
  return request.Bytes();
}
std::string ChatTo(const char* seat) {
  return "{\"msg_ip\":\"" + std::to_string(inet_addr(seat)) +
         "\",\"msg_host\":\"PC-45\",\"msg_time\":1,\"msg_txt\":\"come to the desk\"}";
}

class RolesEndToEnd : public HubWithCafe {
 protected:
  void SetUp() override {
    HubWithCafe::SetUp();
    AfxSetConfigString(L"config", L"agentip", L"127.0.0.9");
    AfxSetConfigString(L"config", L"debug", L"1");  // the billed names are logged
    MoveClockToMinuteStart();
  }

  // A request that must go unanswered, then one that is answered: the first reply on the link is
  // the second's, so the first got none.
  static bool Unanswered(loopback::TcpPeer& link, const Bytes& refused, DWORD probe) {
    return link.Send(refused) && loopback::U32At(link.Exchange(loopback::Request(probe)), 8) == probe;
  }

  // The seat listens where the pushes to consoles would reach it, were it one.
  loopback::UdpListener seatPush{kSeat, consolePush.Port()};
};

TEST_F(RolesEndToEnd, ASeatChangesNothingTheConsoleAgentAndVoiceEndStillDoTheirs) {
  HubProcess hub;
  ASSERT_TRUE(hub.started());
  const WORD voicePort = hub.ServicePort("VoiceSev");
  const WORD cloudPort = hub.ServicePort("CloudSev");
  ASSERT_TRUE(voicePort && cloudPort);

  loopback::TcpPeer voiceEndLink("127.0.0.3", voicePort);
  ASSERT_EQ(voiceEndLink.Exchange(loopback::Request(CMD_VOICEEND_HELLO)).size(), 40u);
  loopback::TcpPeer otherSeat(kOtherSeat, voicePort);
  ASSERT_EQ(otherSeat.Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-45")).size(), 40u);

  // The console logs on; its links keep it a console.
  loopback::TcpPeer consoleCloud(kConsole, cloudPort);
  loopback::TcpPeer seatCloud(kSeat, cloudPort);
  ASSERT_FALSE(LogOnConsole(seatCloud, passwordNumber ^ 1));  // a wrong password makes no console
  ASSERT_TRUE(LogOnConsole(consoleCloud, passwordNumber));
  loopback::TcpPeer consoleVoice(kConsole, voicePort);
  ASSERT_EQ(consoleVoice.Exchange(loopback::Request(CMD_MONITOR_HELLO)).size(), 45u);

  // The seat, on its own two links, tries what is not its own while the billing agent reports
  // in (so that an upload would count): nothing answers.
  MoveClockToMinuteStart();
  const Bytes agentOnline = AgentStatus();
  loopback::TcpPeer agent("127.0.0.9", cloudPort);
  ASSERT_EQ(agent.Exchange(agentOnline).size(), 40u);
  loopback::TcpPeer seatVoice(kSeat, voicePort);
  ASSERT_EQ(seatVoice.Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-44")).size(), 40u);
  EXPECT_TRUE(Unanswered(seatCloud, CloudRequest(CMD_ADD_WHITEUSER, {L"PC-44"}, true), CMD_MONITOR_UPDATE_LIST));
  EXPECT_TRUE(Unanswered(seatCloud, AgentStatus(), CMD_MONITOR_UPDATE_LIST));
  EXPECT_TRUE(Unanswered(seatCloud, Upload(L"PC-44"), CMD_MONITOR_UPDATE_LIST));
  EXPECT_TRUE(Unanswered(seatVoice, loopback::JsonRequest(CMD_SAVE_SYSSET, kSettings45), CMD_QUERY_CLIENTSET));
  EXPECT_TRUE(Unanswered(seatVoice, loopback::Request(CMD_MONITOR_HELLO), CMD_QUERY_CLIENTSET));
  EXPECT_TRUE(Unanswered(seatVoice, loopback::Request(CMD_VOICEEND_HELLO), CMD_QUERY_CLIENTSET));
  EXPECT_TRUE(Unanswered(seatVoice, loopback::JsonRequest(CMD_ADD_NOMALCAST, kNewCast), CMD_QUERY_CLIENTSET));
  EXPECT_TRUE(
      Unanswered(seatVoice, loopback::JsonRequest(CMD_SENDMSG2CLIENT, ChatTo(kOtherSeat)), CMD_QUERY_CLIENTSET));

  // Nothing changed: no white name, no billed seat, the same settings and voice end, no broadcast,
  // no message for the other seat, and the seat gets no console's pushes.
  const Bytes white = consoleCloud.Exchange(CloudRequest(CMD_QUERY_WHITEUSER));
  EXPECT_EQ(loopback::U32At(white, 40), 0u);
  EXPECT_EQ(Occurrences(Log(), "计费在线主机：PC-44"), 0);
  EXPECT_EQ(loopback::NarrowAt(seatVoice.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":true,\"timeinterval\":30}\n");
  const Bytes hello = consoleVoice.Exchange(loopback::Request(CMD_MONITOR_HELLO));
  EXPECT_EQ(hello[40], 1);
  EXPECT_EQ(loopback::U32At(hello, 41), inet_addr("127.0.0.3"));
  const Bytes casts = consoleVoice.Exchange(loopback::Request(CMD_QUERY_NOMALCAST));
  EXPECT_EQ(std::search(casts.begin(), casts.end(), std::begin("f\0r\0e\0e\0"), std::end("f\0r\0e\0e\0") - 1),
            casts.end());
  EXPECT_EQ(loopback::U32At(otherSeat.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 8), CMD_QUERY_CLIENTSET);
  ASSERT_EQ(
      otherSeat.Exchange(loopback::JsonRequest(CMD_CALLADMIN, "{\"host_name\":\"PC-45\",\"txt\":\"help\"}")).size(),
      44u);
  EXPECT_EQ(loopback::U32At(consolePush.Receive(), 8), CMD_CALLADMIN);
  EXPECT_TRUE(seatPush.Receive(1000).empty());

  // Each service logged the seat once, however many commands it sent.
  const std::string log = Log();
  EXPECT_EQ(
      Occurrences(log, "CCloudSev::OnReceive->refused command 0xD01 from 127.0.0.44: only the console may send it"), 1);
  EXPECT_EQ(Occurrences(log,
                        "CVoiceSev::OnReceive->refused command 0xA023 from 127.0.0.44: only the console may send "
                        "it"),
            1);
  EXPECT_EQ(Occurrences(log, "from 127.0.0.44"), 2) << log;

  // The console still does all of it.
  const Bytes added = consoleCloud.Exchange(CloudRequest(CMD_ADD_WHITEUSER, {L"PC-44"}, true));
  EXPECT_EQ(loopback::U32At(added, 40), 1u);
  EXPECT_EQ(loopback::U32At(consoleCloud.Exchange(CloudRequest(CMD_QUERY_WHITEUSER)), 40), 1u);
  EXPECT_EQ(consoleVoice.Exchange(loopback::JsonRequest(CMD_SAVE_SYSSET, kSettings45)).size(), 40u);
  EXPECT_EQ(loopback::NarrowAt(seatVoice.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 40),
            "{\"arrowtalk\":false,\"timeinterval\":45}\n");
  EXPECT_EQ(consoleVoice.Exchange(loopback::JsonRequest(CMD_ADD_NOMALCAST, kNewCast)).size(), 40u);
  const Bytes castsNow = consoleVoice.Exchange(loopback::Request(CMD_QUERY_NOMALCAST));
  EXPECT_NE(std::search(castsNow.begin(), castsNow.end(), std::begin("f\0r\0e\0e\0"), std::end("f\0r\0e\0e\0") - 1),
            castsNow.end());
  EXPECT_EQ(consoleVoice.Exchange(loopback::JsonRequest(CMD_SENDMSG2CLIENT, ChatTo(kOtherSeat))).size(), 40u);
  const Bytes forwarded = otherSeat.Receive();
  EXPECT_EQ(loopback::U32At(forwarded, 8), CMD_SENDMSG2CLIENT);
  EXPECT_NE(loopback::NarrowAt(forwarded, 40).find("come to the desk"), std::string::npos);

  // The bound billing agent and voice end still do their own.
  ASSERT_EQ(agent.Exchange(agentOnline).size(), 40u);
  ASSERT_EQ(agent.Exchange(Upload(L"PC-44")).size(), 40u);
  EXPECT_EQ(Occurrences(Log(), "计费在线主机：PC-44"), 1);
  EXPECT_EQ(voiceEndLink.Exchange(loopback::Request(CMD_VOICEEND_HELLO)).size(), 40u);

  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

}  // namespace
