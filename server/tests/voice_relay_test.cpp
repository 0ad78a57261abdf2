/*
 * Feeds requests to the voice service as if they came from seats, consoles and voice ends, then
 * checks the replies and what was passed on. Seats' calls and chats are read from the console's
 * pushes, calls also from the voice end's jobs, and packages the service sends down its
 * connections from module.sent. Hellos usually come first, because they register where later
 * packages go. Timeouts need both ClockAdvance and the matching Check method. In replies, jobs and
 * forwards the body starts at byte 40; in pushes the seat's address is at 40 and the text at 44.
 */
#include "voice_sev_fixture.h"

#include <net/json/json_body.h>
#include <net/protocol/voice_commands.h>

#include <algorithm>

namespace {

// Spelled as bytes because the relayed narrow texts are compared byte for byte; each character
// takes two.
const std::string kGbkCall = "\xBA\xF4\xBD\xD0\xCD\xF8\xB9\xDC";                // 呼叫网管
const std::string kGbkDingDong = "\xB6\xA3\xDF\xCB";                            // 叮咚
const std::string kGbkBackground = "\xC9\xF1\xC3\xD8\xD4\xB0\xD6\xAE\xB8\xE8";  // 神秘园之歌

// The create_time of 5 is the seat's own claim; it differs from any real time, so a push that
// merely copied it would show.
std::string seatCall() { return "{\"host_name\":\"PC-01\",\"txt\":\"" + kGbkCall + "\",\"create_time\":5}"; }

TEST_F(VoiceSevTest, UnknownCommandGetsTheErrorReply) {
  loopback::Bytes reply = CallBare(kConsole, 0xA01A);
  package p = Body(reply);
  // 76 is the 40-byte header, a 4-byte count and 32 bytes of text: 15 characters and a closing
  // zero at two bytes each.
  EXPECT_EQ(p.Length(), 76u);
  EXPECT_EQ(p.Status(), 1u);
  EXPECT_EQ(p.Command(), 0xA01Au);
  EXPECT_EQ(p.Sequence(), 7u);
  wchar_t text[64];
  p.ReadWStr64(text);
  EXPECT_STREQ(text, L"unknow command.");
  EXPECT_NE(Log().find("CVoiceSev::OnReceive[unknow command]!!!"), std::string::npos);
}

TEST_F(VoiceSevTest, ConsoleHelloReportsTheVoiceEnd) {
  loopback::Bytes before = CallBare(kConsole, CMD_MONITOR_HELLO);
  // 45 is the header, a one-byte flag that says whether a voice end is there, and its 4-byte
  // address, which is 0 when there is none.
  EXPECT_EQ(before.size(), 45u);
  EXPECT_EQ(before[40], 0);
  EXPECT_EQ(loopback::U32At(before, 41), 0u);

  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  loopback::Bytes after = CallBare(kConsole, CMD_MONITOR_HELLO);
  EXPECT_EQ(after[40], 1);
  EXPECT_EQ(loopback::U32At(after, 41), inet_addr("127.0.0.3"));
}

TEST_F(VoiceSevTest, CallReachesEveryConsoleAndTheVoiceEnd) {
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  CallBare(kConsole, CMD_MONITOR_HELLO);
  // Taken before the call, so the time in the reply cannot be lower, though it may be a second
  // later.
  const DWORD now = static_cast<DWORD>(ClockNowSeconds());

  loopback::Bytes reply = CallJson(kSeat, CMD_CALLADMIN, seatCall());
  ASSERT_EQ(reply.size(), 44u);
  EXPECT_GE(loopback::U32At(reply, 40), now);

  const loopback::Bytes push = console.Receive();
  // The expected text has the keys in alphabetical order, a line end, and the time from the seat's
  // reply in place of the 5 it sent.
  const std::string json = "{\"create_time\":" + std::to_string(loopback::U32At(reply, 40)) +
                           ",\"host_name\":\"PC-01\",\"txt\":\"" + kGbkCall + "\"}\n";
  // 49 is the 40-byte header, the seat's 4-byte address, the text's 4-byte count and its closing
  // zero.
  ASSERT_EQ(push.size(), 49 + json.size());
  EXPECT_EQ(loopback::U32At(push, 4), 49 + json.size());
  EXPECT_EQ(loopback::U32At(push, 8), CMD_CALLADMIN);
  // The sequence is 0, since a push answers no request.
  EXPECT_EQ(loopback::U32At(push, 12), 0u);
  EXPECT_EQ(loopback::U32At(push, 40), inet_addr("127.0.0.4"));
  EXPECT_EQ(loopback::NarrowAt(push, 44), json);
  EXPECT_EQ(push.back(), 0);

  // Jobs go out through a queue of their own, so this one may arrive after the seat has its reply.
  ASSERT_FALSE(voiceEnd.WaitFor(1).empty());
  const loopback::Bytes job = voiceEnd.Packages()[0];
  EXPECT_EQ(loopback::U32At(job, 8), CMD_CALLADMIN_VOICE);
  // Only voice_host and voice_txt come from the call; it carries none of the other fields.
  EXPECT_EQ(loopback::NarrowAt(job, 40), "{\"voice_area\":true,\"voice_bg\":\"" + kGbkBackground +
                                             "\",\"voice_gigital\":false,\"voice_host\":\"PC-01\",\"voice_pre\":\"" +
                                             kGbkDingDong + "\",\"voice_txt\":\"" + kGbkCall +
                                             "\",\"voice_type\":1,\"voice_volume\":100}\n");
}

TEST_F(VoiceSevTest, CallWithoutConsolesStillAnswersTheSeat) {
  loopback::Bytes reply = CallJson(kSeat, CMD_CALLADMIN, seatCall());
  EXPECT_EQ(reply.size(), 44u);
  // Once a console is there, the first push it gets is the next call's (of another seat: the first
  // seat's call went through, its interval runs), not the earlier one's.
  CallBare(kConsole, CMD_MONITOR_HELLO);
  module.peerOf[kSeatAgain] = inet_addr("127.0.0.5");
  CallJson(kSeatAgain, CMD_CALLADMIN, "{\"host_name\":\"PC-02\",\"txt\":\"x\",\"create_time\":6}");
  EXPECT_NE(loopback::NarrowAt(console.Receive(), 44).find("PC-02"), std::string::npos);
}

TEST_F(VoiceSevTest, ChatCarriesTheSeatAddressAsDecimalText) {
  CallBare(kConsole, CMD_MONITOR_HELLO);
  loopback::Bytes reply = CallJson(kSeat, CMD_SENDMSG2MONITOR, "{\"msg_host\":\"PC-01\",\"msg_txt\":\"hi\"}");
  const loopback::Bytes push = console.Receive();
  EXPECT_EQ(loopback::U32At(push, 8), CMD_SENDMSG2MONITOR);
  EXPECT_EQ(loopback::NarrowAt(push, 44),
            "{\"msg_host\":\"PC-01\",\"msg_ip\":\"" + std::to_string(inet_addr("127.0.0.4")) +
                "\",\"msg_time\":" + std::to_string(loopback::U32At(reply, 40)) + ",\"msg_txt\":\"hi\"}\n");
  // Waiting for the queue first makes the empty list mean that no job was made, not that one is
  // still on its way.
  ASSERT_TRUE(sev->WaitForVoiceEndJobs(5000));
  EXPECT_TRUE(voiceEnd.Packages().empty());
}

TEST_F(VoiceSevTest, ASeatIsTheAddressOfItsConnectionWhateverItClaims) {
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  CallBare(kConsole, CMD_MONITOR_HELLO);
  const std::string other = std::to_string(inet_addr("127.0.0.9"));
  CallJson(kSeat, CMD_SENDMSG2MONITOR, "{\"msg_host\":\"A07\",\"msg_ip\":\"" + other + "\",\"msg_txt\":\"hi\"}");
  const loopback::Bytes chat = console.Receive();
  EXPECT_EQ(loopback::U32At(chat, 40), inet_addr("127.0.0.4"));
  EXPECT_NE(loopback::NarrowAt(chat, 44).find("\"msg_ip\":\"" + std::to_string(inet_addr("127.0.0.4")) + "\""),
            std::string::npos);

  // A connection the module cannot name is answered and relayed nowhere.
  constexpr SOCKET kUnknown = 199;
  EXPECT_EQ(CallJson(kUnknown, CMD_CALLADMIN, seatCall()).size(), 44u);
  EXPECT_EQ(CallJson(kUnknown, CMD_SENDMSG2MONITOR, "{\"msg_host\":\"A07\",\"msg_txt\":\"x\"}").size(), 44u);
  CallJson(kSeat, CMD_CALLADMIN, "{\"host_name\":\"PC-02\",\"txt\":\"x\",\"create_time\":6}");
  // This push doubles as the check on the two before it: had either been relayed, it would be the
  // first one read here.
  const loopback::Bytes next = console.Receive();
  EXPECT_NE(loopback::NarrowAt(next, 44).find("PC-02"), std::string::npos);
  EXPECT_EQ(loopback::U32At(next, 40), inet_addr("127.0.0.4"));
  // The voice end answers each job before the call is answered: only the last call's is there.
  const auto jobs = voiceEnd.WaitFor(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_NE(loopback::NarrowAt(jobs[0], 40).find("PC-02"), std::string::npos);
}

TEST_F(VoiceSevTest, RelayedTextsAndNamesAreCutToTheirLengthWithAMark) {
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  CallBare(kConsole, CMD_MONITOR_HELLO);
  // The hello gives the service a link for this address; without it the console's message at the
  // end of the test would be dropped.
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  std::string longText;
  for (int i = 0; i < 30000; ++i) longText += kGbkCall.substr(0, 2);  // 呼, 60,000 bytes
  const std::string longName(100, 'P');
  // The limits count characters, not bytes, and the mark is included: 399 + 1 = 400 for a text and
  // 63 + 1 = 64 for a name. The 30,000 characters sent are thus cut to 400, which are 800 bytes
  // here, and no two-byte character is split.
  const std::string text = Ansi(std::wstring(399, L'呼') + L"…"), name = std::string(63, 'P') + Ansi(L"…");
  // Parses the text and picks out two fields, so that chat, call, job and forward can be held to
  // the same pair although their keys differ.
  auto fields = [](const std::string& json, const char* textKey, const char* nameKey) {
    const Json::Value body = ParseJsonBody(json);
    return std::pair{JsonText(body, textKey), JsonText(body, nameKey)};
  };

  CallJson(kSeat, CMD_SENDMSG2MONITOR, "{\"msg_host\":\"" + longName + "\",\"msg_txt\":\"" + longText + "\"}");
  EXPECT_EQ(fields(loopback::NarrowAt(console.Receive(), 44), "msg_txt", "msg_host"), std::pair(text, name));

  CallJson(kSeat, CMD_CALLADMIN, "{\"host_name\":\"" + longName + "\",\"txt\":\"" + longText + "\",\"create_time\":5}");
  EXPECT_EQ(fields(loopback::NarrowAt(console.Receive(), 44), "txt", "host_name"), std::pair(text, name));
  ASSERT_FALSE(voiceEnd.WaitFor(1).empty());
  EXPECT_EQ(fields(loopback::NarrowAt(voiceEnd.Packages()[0], 40), "voice_txt", "voice_host"), std::pair(text, name));

  const std::string ip = std::to_string(inet_addr("127.0.0.4"));
  CallJson(kConsole, CMD_SENDMSG2CLIENT,
           "{\"msg_ip\":\"" + ip + "\",\"msg_host\":\"" + longName + "\",\"msg_txt\":\"" + longText + "\"}");
  ASSERT_EQ(module.sent.size(), 1u);
  EXPECT_EQ(fields(loopback::NarrowAt(module.sent[0].second, 40), "msg_txt", "msg_host"), std::pair(text, name));
}

TEST_F(VoiceSevTest, ConsoleReplyGoesOutOnTheSeatsLatestLink) {
  module.peerOf[kSeatAgain] = inet_addr("192.168.1.200");  // above 2147483647 as a number
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  Call(kSeatAgain, loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-01"));
  // kSeat moves to the address kSeatAgain already uses and says hello last, so the forward must go
  // to kSeat. A service that kept the first link of an address would pick kSeatAgain.
  module.peerOf[kSeat] = inet_addr("192.168.1.200");
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-99");

  // On a little-endian machine this is 3355551936, too large for a signed 32-bit number, so the
  // service has to read msg_ip as unsigned.
  const std::string ip = std::to_string(inet_addr("192.168.1.200"));
  loopback::Bytes reply = Call(
      kConsole, loopback::JsonRequest(
                    CMD_SENDMSG2CLIENT,
                    "{\"msg_ip\":\"" + ip + "\",\"msg_host\":\"PC-01\",\"msg_time\":\"x\",\"msg_txt\":\"ok\"}", 33));
  EXPECT_EQ(reply.size(), 40u);
  ASSERT_EQ(module.sent.size(), 1u);
  EXPECT_EQ(module.sent[0].first, kSeat);
  const loopback::Bytes& forward = module.sent[0].second;
  EXPECT_EQ(loopback::U32At(forward, 8), CMD_SENDMSG2CLIENT);
  // The console's own sequence, 33, travels with the forward.
  EXPECT_EQ(loopback::U32At(forward, 12), 33u);
  const std::string json = loopback::NarrowAt(forward, 40);
  // Compared only up to msg_time; the value that follows is left open.
  EXPECT_EQ(json.substr(0, json.find("\"msg_time\"")), "{\"msg_host\":\"PC-01\",\"msg_ip\":\"" + ip + "\",");
  // 45 is the header, the count and the closing zero; unlike a push, a forward has no address
  // field before its text.
  EXPECT_EQ(forward.size(), 45 + json.size());
}

TEST_F(VoiceSevTest, ReplyToUnknownOrGoneSeatIsDropped) {
  const std::string toSeat = "{\"msg_ip\":\"" + std::to_string(inet_addr("127.0.0.4")) + "\",\"msg_txt\":\"x\"}";
  // Three ways to have no target: a seat that never said hello, one whose link has closed, and an
  // msg_ip that is no number.
  CallJson(kConsole, CMD_SENDMSG2CLIENT, toSeat);
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  sev->OnClose(&module, kSeat);
  CallJson(kConsole, CMD_SENDMSG2CLIENT, toSeat);
  CallJson(kConsole, CMD_SENDMSG2CLIENT, "{\"msg_ip\":\"abc\"}");
  EXPECT_TRUE(module.sent.empty());
  // The seat's acknowledgement of a forward has no body: it is taken quietly.
  EXPECT_EQ(CallBare(kSeat, CMD_SENDMSG2CLIENT).size(), 40u);
  EXPECT_TRUE(module.sent.empty());
  // This has to be checked before the broken body is sent, because that one writes the very line
  // that must be absent here.
  EXPECT_EQ(Log().find("CVoiceSev::doTransferClient catch(...)"), std::string::npos);
  // A body that breaks its own count is still logged.
  loopback::Bytes broken = loopback::JsonRequest(CMD_SENDMSG2CLIENT, "{}");
  // The count's low byte goes from 2 to 255, while only the two characters and the closing zero
  // follow it.
  broken[40] = 0xFF;  // the text's count runs past the package
  Call(kConsole, broken);
  EXPECT_NE(Log().find("CVoiceSev::doTransferClient catch(...)"), std::string::npos);
}

TEST_F(VoiceSevTest, ClosingASeatsOldLinkSparesItsNewOne) {
  const std::string toSeat = "{\"msg_ip\":\"" + std::to_string(inet_addr("127.0.0.4")) + "\",\"msg_txt\":\"x\"}";
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  CallJson(kSeatAgain, CMD_CLIENT_HELLO, "PC-01");
  // Both links share one address, so the service must go by the connection that closed; removing
  // by address would lose the new link too.
  sev->OnClose(&module, kSeat);
  CallJson(kConsole, CMD_SENDMSG2CLIENT, toSeat);
  ASSERT_EQ(module.sent.size(), 1u);
  EXPECT_EQ(module.sent[0].first, kSeatAgain);
  // A link the module no longer knows is still found by its connection.
  module.peerOf.erase(kSeatAgain);
  sev->OnClose(&module, kSeatAgain);
  CallJson(kConsole, CMD_SENDMSG2CLIENT, toSeat);
  // Still the one forward from before: nothing was sent after the second close.
  EXPECT_EQ(module.sent.size(), 1u);
}

TEST_F(VoiceSevTest, SeatsSilentForMoreThanThirtySecondsAreListedAsGone) {
  // Two seats, listed by their addresses' numbers whatever the order they came in.
  module.peerOf[kSeatAgain] = inet_addr("127.0.0.3");
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  CallJson(kSeatAgain, CMD_CLIENT_HELLO, "PC-02");
  loopback::Bytes none = CallBare(kConsole, CMD_QUERY_OFFLINE_CLIENTS);
  // With no seat gone the reply is the header and a count of 0; each seat listed adds its 4-byte
  // address after the count.
  EXPECT_EQ(none.size(), 44u);
  EXPECT_EQ(loopback::U32At(none, 40), 0u);

  // The clock's seconds go on beside the advance: a second of slack on either side of the thirty.
  ClockAdvance(29000);
  // The list is brought up to date by this call, so it has to follow each advance before the query
  // means anything.
  sev->CheckClientTimeouts();
  EXPECT_EQ(loopback::U32At(CallBare(kConsole, CMD_QUERY_OFFLINE_CLIENTS), 40), 0u);
  // 29 + 2 = 31 seconds of silence, past the limit of thirty.
  ClockAdvance(2000);
  sev->CheckClientTimeouts();
  loopback::Bytes gone = CallBare(kConsole, CMD_QUERY_OFFLINE_CLIENTS);
  ASSERT_EQ(loopback::U32At(gone, 40), 2u);
  EXPECT_EQ(loopback::U32At(gone, 44), std::min(inet_addr("127.0.0.3"), inet_addr("127.0.0.4")));
  EXPECT_EQ(loopback::U32At(gone, 48), std::max(inet_addr("127.0.0.3"), inet_addr("127.0.0.4")));

  // A new hello takes a seat off the list at once, with no check in between.
  CallJson(kSeat, CMD_CLIENT_HELLO, "PC-01");
  CallJson(kSeatAgain, CMD_CLIENT_HELLO, "PC-02");
  EXPECT_EQ(loopback::U32At(CallBare(kConsole, CMD_QUERY_OFFLINE_CLIENTS), 40), 0u);
}

TEST_F(VoiceSevTest, NewVoiceEndReplacesTheOldOne) {
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  CallBare(kOtherVoiceEnd, CMD_VOICEEND_HELLO);
  // The service itself asks the module to close the voice end it replaces.
  EXPECT_EQ(module.closed, std::vector<SOCKET>{kVoiceEnd});

  const loopback::Bytes job = loopback::JsonRequest(CMD_CALLADMIN_VOICE, "{\"voice_host\":\"PC-01\"}", 9);
  EXPECT_EQ(Call(kConsole, job).size(), 40u);
  ASSERT_EQ(module.sent.size(), 1u);
  EXPECT_EQ(module.sent[0].first, kOtherVoiceEnd);
  // A job that comes from a console is passed on byte for byte, sequence included, over the voice
  // end's own connection.
  EXPECT_EQ(module.sent[0].second, job);
}

TEST_F(VoiceSevTest, TheCloseOfAReplacedVoiceEndLeavesItsSuccessorFromTheSameAddress) {
  constexpr SOCKET kVoiceEndAgain = 106;
  // Same address as kVoiceEnd, so only the socket tells the two apart.
  module.peerOf[kVoiceEndAgain] = inet_addr("127.0.0.3");
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  CallBare(kVoiceEndAgain, CMD_VOICEEND_HELLO);
  ASSERT_EQ(module.closed, std::vector<SOCKET>{kVoiceEnd});
  sev->OnClose(&module, kVoiceEnd);  // the module reports the close it was asked for

  EXPECT_EQ(CallBare(kConsole, CMD_MONITOR_HELLO)[40], 1);
  const loopback::Bytes job = loopback::JsonRequest(CMD_CALLADMIN_VOICE, "{\"voice_host\":\"PC-01\"}", 9);
  Call(kConsole, job);
  ASSERT_EQ(module.sent.size(), 1u);
  EXPECT_EQ(module.sent[0].first, kVoiceEndAgain);

  // The successor's own close does count, which shows that the earlier one was passed over for its
  // socket and not because closes are ignored.
  sev->OnClose(&module, kVoiceEndAgain);
  EXPECT_EQ(CallBare(kConsole, CMD_MONITOR_HELLO)[40], 0);
}

TEST_F(VoiceSevTest, VoiceEndGoesAwayWithItsConnectionOrSilence) {
  const loopback::Bytes job = loopback::JsonRequest(CMD_CALLADMIN_VOICE, "{}");
  // No voice end has said hello yet, so this job has nowhere to go; the one after the close meets
  // the same end, and neither may show up in module.sent.
  Call(kConsole, job);
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  sev->OnClose(&module, kVoiceEnd);
  Call(kConsole, job);
  EXPECT_TRUE(module.sent.empty());
  EXPECT_EQ(CallBare(kConsole, CMD_MONITOR_HELLO)[40], 0);
  EXPECT_NE(Log().find("语音端主动退出..."), std::string::npos);

  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  // This time no close is reported: 31 seconds without a word are enough once the check runs.
  ClockAdvance(31000);
  sev->CheckVoiceEndTimeout();
  EXPECT_EQ(CallBare(kConsole, CMD_MONITOR_HELLO)[40], 0);
}

TEST_F(VoiceSevTest, BadRequestsAreDroppedAndTheServiceGoesOn) {
  CallBare(kConsole, CMD_MONITOR_HELLO);
  // A host name past its reader's bound.
  EXPECT_EQ(CallJson(kSeat, CMD_CLIENT_HELLO, std::string(1024, 'a')).size(), 40u);
  EXPECT_NE(Log().find("CVoiceSev::OnReceive catch!!!"), std::string::npos);
  // A call whose body was cut off, and one whose texts are numbers.
  loopback::Bytes cut = loopback::JsonRequest(CMD_CALLADMIN, seatCall());
  // Cuts off the closing zero and the last four bytes of the text, while the text's count still
  // gives the full length.
  cut.resize(cut.size() - 5);
  const DWORD cutLength = static_cast<DWORD>(cut.size());
  // The package length at byte 4 is set to the shortened size, so the header is consistent and
  // only the text's count is wrong.
  std::memcpy(cut.data() + 4, &cutLength, 4);
  EXPECT_EQ(Call(kSeat, cut).size(), 44u);
  EXPECT_EQ(CallJson(kSeat, CMD_CALLADMIN, "{\"host_name\":5,\"txt\":\"x\"}").size(), 44u);
  EXPECT_NE(Log().find("CVoiceSev::doTransferMonitor catch(...)"), std::string::npos);

  // Neither went out: the first push the console gets is the next good call's.
  CallJson(kSeat, CMD_CALLADMIN, "{\"host_name\":\"PC-02\",\"txt\":\"x\",\"create_time\":6}");
  EXPECT_NE(loopback::NarrowAt(console.Receive(), 44).find("PC-02"), std::string::npos);
}

}  // namespace
