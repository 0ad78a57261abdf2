// The voice service takes each command only from a peer in its role: a seat's try at the
// console's or the voice end's commands is not answered and changes nothing.
#include "voice_sev_fixture.h"

#include <net/protocol/voice_commands.h>

#include <net/testing/log_file.h>

namespace {

TEST_F(VoiceSevTest, ASeatsTryAtTheConsolesCommandsIsNotAnsweredAndChangesNothing) {
  // What the console sees of the service: every list, the settings, the voice end, the gone seats.
  auto consoleView = [&] {
    loopback::Bytes view;
    for (DWORD command : {CMD_QUERY_NOMALCAST, CMD_QUERY_TIMECAST, CMD_QUERY_TEXTVOICE, CMD_QUERY_SETTIMECAST,
                          CMD_QUERY_SYSSET, CMD_QUERY_OFFLINE_CLIENTS, CMD_MONITOR_HELLO}) {
      const loopback::Bytes reply = CallBare(kConsole, command);
      view.insert(view.end(), reply.begin(), reply.end());
    }
    return view;
  };
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  module.peerOf[kSeatAgain] = inet_addr("127.0.0.6");
  CallJson(kSeatAgain, CMD_CLIENT_HELLO, "PC-06");
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  const loopback::Bytes before = consoleView();

  const std::string chatToOtherSeat =
      "{\"msg_ip\":\"" + std::to_string(inet_addr("127.0.0.6")) + "\",\"msg_host\":\"PC-06\",\"msg_txt\":\"hi\"}";
  const struct {
    DWORD command;
    std::string body;  // JSON; empty: a bare request
  } tries[] = {
      {CMD_QUERY_NOMALCAST, ""},
      {CMD_DELETE_NOMALCAST, "{\"voice_id\":1}"},
      {CMD_ADD_NOMALCAST, "{\"voice_id\":0,\"voice_theme\":\"t\",\"voice_content\":\"c\",\"voice_sys\":false}"},
      {CMD_MODIFY_NOMALCAST, "{\"voice_id\":1,\"voice_theme\":\"t\",\"voice_content\":\"c\",\"voice_sys\":false}"},
      {CMD_TEXT_VOICE, "{\"id\":1,\"voice_txt\":\"x\",\"voice_filename\":\"x.wav\"}"},
      {CMD_MODIFY_CASTTIME, "{\"id\":1,\"voice_id\":1,\"voice_time\":\"04:00\",\"voice_sys\":false}"},
      {CMD_ADD_CASTTIME, "{\"voice_id\":1,\"voice_time\":\"04:00\",\"voice_sys\":false}"},
      {CMD_DELETE_CASTTIME, "{\"id\":1}"},
      {CMD_MONITOR_HELLO, ""},
      {CMD_CALLADMIN_VOICE, "{\"voice_txt\":\"x\"}"},
      {CMD_SENDMSG2CLIENT, chatToOtherSeat},
      {CMD_DELETE_TEXTVOICE, "{\"voice_id\":1}"},
      {CMD_DELETE_TIMECAST, "{\"voice_id\":1,\"voice_theme\":\"x\"}"},
      {CMD_ADD_TIMECAST_THEME, "{\"voice_id\":0,\"voice_theme\":\"t\",\"voice_content\":\"c\",\"voice_sys\":false}"},
      {CMD_MODIFY_TIMECAST_THEME, "{\"voice_id\":1,\"voice_theme\":\"t\",\"voice_content\":\"c\",\"voice_sys\":false}"},
      {CMD_QUERY_OFFLINE_CLIENTS, ""},
      {CMD_QUERY_SYSSET, ""},
      {CMD_SAVE_SYSSET, "{\"callinterval\":45,\"arrowtalk\":false}"},
      {CMD_QUERY_SETTIMECAST, ""},
  };
  for (const auto& t : tries) {
    SCOPED_TRACE(std::to_string(t.command));
    EXPECT_TRUE((t.body.empty() ? CallBare(kSeat, t.command) : CallJson(kSeat, t.command, t.body)).empty());
  }
  EXPECT_EQ(consoleView(), before);
  EXPECT_TRUE(module.sent.empty());  // nothing forwarded to the other seat or the voice end
  ASSERT_TRUE(sev->WaitForVoiceEndJobs(5000));
  EXPECT_TRUE(voiceEnd.Packages().empty());
  EXPECT_EQ(loopback::NarrowAt(CallBare(kSeat, CMD_QUERY_CLIENTSET), 40), "{\"arrowtalk\":true,\"timeinterval\":30}\n");
  // The seat's own commands still work, its acknowledgement of a forward among them.
  EXPECT_EQ(CallBare(kSeat, CMD_SENDMSG2CLIENT).size(), 40u);
  EXPECT_EQ(CallJson(kSeat, CMD_CALLADMIN, "{\"host_name\":\"PC-01\",\"txt\":\"x\"}").size(), 44u);
  // One line for the seat, however many commands it sent.
  EXPECT_EQ(Occurrences(Log(),
                        "CVoiceSev::OnReceive->refused command 0xA001 from 127.0.0.4: only the console may "
                        "send it"),
            1);
  EXPECT_EQ(Occurrences(Log(), "from 127.0.0.4"), 1);
}

TEST_F(VoiceSevTest, TheVoiceEndRegistersOnlyFromItsBoundAddress) {
  AfxSetConfigString(L"config", L"voiceendip", L"127.0.0.3");
  Restart();
  EXPECT_TRUE(CallBare(kOtherVoiceEnd, CMD_VOICEEND_HELLO).empty());
  loopback::Bytes hello = CallBare(kConsole, CMD_MONITOR_HELLO);
  EXPECT_EQ(hello[40], 0);
  EXPECT_EQ(CallBare(kVoiceEnd, CMD_VOICEEND_HELLO).size(), 40u);
  hello = CallBare(kConsole, CMD_MONITOR_HELLO);
  EXPECT_EQ(hello[40], 1);
  EXPECT_EQ(loopback::U32At(hello, 41), inet_addr("127.0.0.3"));
  EXPECT_EQ(Occurrences(Log(), "refused command 0xA010 from 127.0.0.5: only the voice end may send it"), 1);
  EXPECT_EQ(Occurrences(Log(), "\"voiceendip\" is empty"), 1);  // the first start's, not the second's
}

TEST_F(VoiceSevTest, AConsoleThatHasNotLoggedOnIsRefused) {
  module.peerOf[kSeatAgain] = inet_addr("127.0.0.8");
  EXPECT_TRUE(CallBare(kSeatAgain, CMD_MONITOR_HELLO).empty());
  consoles.LoggedOn(inet_addr("127.0.0.8"), static_cast<DWORD>(ClockNowSeconds()));
  EXPECT_EQ(CallBare(kSeatAgain, CMD_MONITOR_HELLO).size(), 45u);
}

TEST_F(VoiceSevTest, PushesStopOnceTheConsolesTimeIsOver) {
  const std::string call = "{\"host_name\":\"PC-01\",\"txt\":\"x\"}";
  CallBare(kConsole, CMD_MONITOR_HELLO);
  CallJson(kSeat, CMD_CALLADMIN, call);
  EXPECT_FALSE(console.Receive().empty());

  // Its link closes and a minute passes: it is no console any more and gets no calls.
  sev->OnClose(&module, kConsole);
  ClockAdvance(61000);
  CallJson(kSeat, CMD_CALLADMIN, call);
  EXPECT_TRUE(console.Receive(500).empty());

  // Logged on again, its hello brings the pushes back (a call of another seat: the last one's
  // went through, its interval runs).
  consoles.LoggedOn(inet_addr("127.0.0.2"), static_cast<DWORD>(ClockNowSeconds()));
  EXPECT_EQ(CallBare(kConsole, CMD_MONITOR_HELLO).size(), 45u);
  module.peerOf[kSeatAgain] = inet_addr("127.0.0.5");
  CallJson(kSeatAgain, CMD_CALLADMIN, call);
  EXPECT_FALSE(console.Receive().empty());
}

}  // namespace
