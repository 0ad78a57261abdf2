/*
 * Packages are built here as a sender would build them and given to ReadVoiceJob, which yields a
 * job or nothing. The JSON travels in GBK but is written and compared here in UTF-8, so each case
 * with Chinese text also checks the conversion both ways.
 */
#include "voice_job.h"

#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/packages.h>
#include <speechsdk/gbk_text.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A job as the voice service and the consoles send it: the JSON in GBK, the idle-seat
// announcement with the time it was sent before it.
loopback::Bytes Job(DWORD command, const std::string& utf8Json) {
  // value() throws when the text has no GBK form, so a bad test string fails loudly.
  const std::string json = gbk::FromUtf8(utf8Json).value();
  // Full size while writing, then cut to the length the package reports.
  loopback::Bytes bytes(PACKAGE_BUFFER_SIZE);
  package job;
  job.Init(bytes.data(), command, 0);
  if (command == CMD_NULLHOST_CAST) job.WriteU32(1700000000);
  job.WriteStr(json.c_str());
  bytes.resize(job.Length());
  return bytes;
}

struct Spoken {
  DWORD command;
  std::string json;
  std::string words;
  bool call;
};

TEST(VoiceJob, EachKindOfJobSpeaksItsWords) {
  // Most kinds speak one field as it stands. The admin call puts the host first, "A01" and "呼叫网管"
  // giving "A01呼叫网管", and the idle-seat announcement puts a fixed phrase before the host list.
  const Spoken cases[] = {
      {CMD_PLAY_NOMALCAST, R"({"voice_content":"欢迎光临","voice_theme":"开门"})", "欢迎光临", false},
      {CMD_PLAY_TIMECAST, R"({"voice_content":"午餐时间到了"})", "午餐时间到了", false},
      {CMD_TEXT_VOICE, R"({"id":1,"voice_txt":"请到前台"})", "请到前台", false},
      {CMD_CALL_ANNOUNCE, R"({"voice_hostnum":"5","voice_txt":"请网管到5号机"})", "请网管到5号机", true},
      {CMD_CALLADMIN_VOICE, R"({"voice_host":"A01","voice_txt":"呼叫网管"})", "A01呼叫网管", true},
      {CMD_NULLHOST_CAST, R"({"bPlay":true,"voice_host":"A03,A04"})", "空闲机器：A03,A04", false},
  };
  for (const Spoken& c : cases) {
    SCOPED_TRACE(c.json);
    const std::optional<VoiceJob> job = ReadVoiceJob(Job(c.command, c.json));
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->command, c.command);
    EXPECT_EQ(job->words, c.words);
    EXPECT_EQ(job->json, c.json);
    EXPECT_EQ(job->call, c.call);
    EXPECT_FALSE(job->stop);
  }
}

TEST(VoiceJob, AnEndedIdleSeatAnnouncementStopsWithoutWords) {
  // The host list is empty here, yet the job is accepted: with bPlay false it only has to stop the
  // player. The same empty list with bPlay true is refused below.
  const std::optional<VoiceJob> job = ReadVoiceJob(Job(CMD_NULLHOST_CAST, R"({"bPlay":false,"voice_host":""})"));
  ASSERT_TRUE(job.has_value());
  EXPECT_TRUE(job->stop);
  EXPECT_TRUE(job->words.empty());
}

// 40 passes unchanged, 900 is brought down to 100, and a job without a volume gets 100.
TEST(VoiceJob, TheVolumeIsTakenWithinItsRange) {
  EXPECT_EQ(ReadVoiceJob(Job(CMD_PLAY_NOMALCAST, R"({"voice_content":"a","voice_volume":40})"))->volume, 40);
  EXPECT_EQ(ReadVoiceJob(Job(CMD_PLAY_NOMALCAST, R"({"voice_content":"a","voice_volume":900})"))->volume, 100);
  EXPECT_EQ(ReadVoiceJob(Job(CMD_PLAY_NOMALCAST, R"({"voice_content":"a"})"))->volume, 100);
}

TEST(VoiceJob, JobsWithNothingToSpeakOrBrokenAreRefused) {
  loopback::Bytes cut = Job(CMD_PLAY_NOMALCAST, R"({"voice_content":"欢迎光临"})");
  cut.resize(cut.size() - 3);  // the length field claims more than came
  loopback::Bytes notGbk = Job(CMD_TEXT_VOICE, R"({"voice_txt":"x"})");
  notGbk[notGbk.size() - 5] = 0x81;  // a lead byte before a closing quote
  // The reasons differ: a wrong command, empty or non-text words, no hosts, a cut package, broken
  // GBK, no text, and twelve bytes, which are fewer than a header.
  const loopback::Bytes refused[] = {
      Job(CMD_QUERY_NOMALCAST, R"({"voice_content":"欢迎光临"})"),  // no job of the voice end
      Job(CMD_PLAY_NOMALCAST, R"({"voice_content":""})"),
      Job(CMD_PLAY_NOMALCAST, R"({"voice_content":5})"),
      Job(CMD_NULLHOST_CAST, R"({"bPlay":true,"voice_host":""})"),
      cut,
      notGbk,
      loopback::Request(CMD_PLAY_NOMALCAST),  // no text at all
      loopback::Bytes(12, 0),
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(ReadVoiceJob(refused[i]).has_value()) << "case " << i;
}

TEST(VoiceJob, LongWordsAreCutWholeCharacters) {
  std::string content;
  for (size_t i = 0; i < kMostSpokenCharacters + 50; ++i) content += "字";
  const std::optional<VoiceJob> job = ReadVoiceJob(Job(CMD_PLAY_NOMALCAST, R"({"voice_content":")" + content + "\"}"));
  ASSERT_TRUE(job.has_value());
  // The limit counts characters while size() counts bytes: "字" is three bytes in UTF-8, so the
  // expected size is three times the limit.
  EXPECT_EQ(job->words.size(), kMostSpokenCharacters * std::strlen("字"));
  EXPECT_EQ(CutCharacters("a字b", 2), "a字");
  EXPECT_EQ(CutCharacters("ab", 5), "ab");
}

}  // namespace
