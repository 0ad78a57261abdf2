// Jobs for the voice end wait in a queue of their own: a voice end that takes a job and never
// answers holds up no seat, the jobs keep their order, a full queue loses its oldest job, and the
// service stops at once whatever the voice end does.
#include "voice_sev_fixture.h"

#include <server/voice/voice_end_link.h>
#include <server/voice/voice_limits.h>
#include <server/voice/voice_registry.h>

#include <net/protocol/voice_commands.h>
#include <net/testing/run_within.h>
#include <net/testing/tcp_peer.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::string CallOf(const std::string& text) { return "{\"host_name\":\"PC\",\"txt\":\"" + text + "\"}"; }

std::vector<std::string> VoiceTexts(const std::vector<loopback::Bytes>& jobs) {
  std::vector<std::string> texts;
  for (const loopback::Bytes& job : jobs) {
    const std::string json = loopback::NarrowAt(job, 40);
    const auto at = json.find("\"voice_txt\":\"") + 13;
    texts.push_back(json.substr(at, json.find('"', at) - at));
  }
  return texts;
}

// Real links through the service's own server module. Each reply is waited for at most 5 s (the
// peer's limit); the voice end holds every job for good, so a reply that waited on it would never
// come in time.
TEST_F(VoiceSevTest, ASilentVoiceEndHoldsUpNoSeat) {
  voiceEnd.HoldRequests();
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  const WORD port = sev->ListenPort();
  loopback::TcpPeer caller("127.0.0.4", port);
  ASSERT_TRUE(caller.connected());
  EXPECT_EQ(caller.Exchange(loopback::JsonRequest(CMD_CALLADMIN, CallOf("1"))).size(), 44u);
  ASSERT_EQ(voiceEnd.WaitFor(1).size(), 1u);  // the voice end has the job and says nothing
  // Seats that come after it share the module's threads with the caller, one of them its own.
  for (const char* seat : {"127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9", "127.0.0.10"}) {
    SCOPED_TRACE(seat);
    loopback::TcpPeer other(seat, port);
    ASSERT_TRUE(other.connected());
    EXPECT_FALSE(other.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)).empty());
  }
  EXPECT_EQ(caller.Exchange(loopback::JsonRequest(CMD_CALLADMIN, CallOf("2"))).size(), 44u);
  // So is another seat's call, whose job waits behind the first (the caller's second call is within
  // its interval).
  loopback::TcpPeer secondCaller("127.0.0.11", port);
  EXPECT_EQ(secondCaller.Exchange(loopback::JsonRequest(CMD_CALLADMIN, CallOf("3"))).size(), 44u);
  // So is a console's edit while a timed broadcast waits for the voice end.
  loopback::RunWithin(std::chrono::seconds(5), "a timed broadcast queued for a silent voice end", [&] {
    const loopback::Bytes added = CallJson(kConsole, CMD_ADD_CASTTIME, "{\"voice_id\":31,\"voice_time\":\"03:17\"}");
    ASSERT_EQ(added[40], 1);
    sev->CheckTimeCasts();
    EXPECT_EQ(CallJson(kConsole, CMD_ADD_CASTTIME, "{\"voice_id\":32,\"voice_time\":\"04:00\"}")[40], 1);
  });
  loopback::RunWithin(std::chrono::seconds(2), "the service's stop during an exchange", [&] { sev->StopManager(); });
}

TEST_F(VoiceSevTest, JobsReachTheVoiceEndInTheOrderTheyCame) {
  CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  // Four seats: one seat's calls wait for its call interval.
  SOCKET seat = 111;
  for (const char* text : {"a", "b", "c", "d"}) {
    module.peerOf[seat] = inet_addr(("127.0.0." + std::to_string(seat)).c_str());
    CallJson(seat++, CMD_CALLADMIN, CallOf(text));
  }
  ASSERT_TRUE(sev->WaitForVoiceEndJobs(5000));
  EXPECT_EQ(VoiceTexts(voiceEnd.Packages()), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(VoiceSevTest, AFullQueueDropsItsOldestJobsWithOneLine) {
  merix::VoiceRegistry registry(console.Port(), consoles, merix::kSeatRecords);
  registry.RegisterVoiceEnd(&module, kVoiceEnd);
  merix::VoiceEndLink link(registry, voiceEnd.Port(), 3);
  // Nothing is served before the start: six jobs leave the last three.
  for (const char* text : {"1", "2", "3", "4", "5", "6"})
    link.PushToVoiceEnd("{\"voice_txt\":\"" + std::string(text) + "\"}\n", CMD_CALLADMIN_VOICE);
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(link.WaitUntilIdle(5000));
  EXPECT_EQ(VoiceTexts(voiceEnd.Packages()), (std::vector<std::string>{"4", "5", "6"}));
  EXPECT_EQ(Occurrences(Log(), "jobs wait for the voice end, the oldest (0xA00F) dropped"), 1) << Log();
}

}  // namespace
