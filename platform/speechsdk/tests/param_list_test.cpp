/*
 * Checks the way from a parameter text to voice settings: first the splitting alone, then
 * ParseParams and VoiceSettingsFrom chained as BeginSession chains them.
 */
#include <gtest/gtest.h>

#include "param_list.h"
#include "voice_settings.h"

namespace msc {
namespace {

TEST(ParamList, SplitsKeysAndValuesAndTrimsBlanks) {
  struct Case {
    const char* text;
    ParamList expected;
  };
  // In the fourth text the item without '=' and the one with a blank key are dropped, while a key
  // with nothing after its '=' stays with an empty value.
  const Case cases[] = {
      {" appid = e7b1d9c4,work_dir =   .  ", {{"appid", "e7b1d9c4"}, {"work_dir", "."}}},
      {"ssm=1,vcn=xiaoyu,spd=default,vol=10", {{"ssm", "1"}, {"vcn", "xiaoyu"}, {"spd", "default"}, {"vol", "10"}}},
      {"server_url=host, appid=b2e9a6d1,timeout=10000 ",
       {{"server_url", "host"}, {"appid", "b2e9a6d1"}, {"timeout", "10000"}}},
      {"noequals, =novalue, key=", {{"key", ""}}},
      {"", {}},
      {nullptr, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseParams(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(VoiceSettings, MapsTheTwoVoiceNamesToDistinctVoices) {
  const auto yan = VoiceSettingsFrom(ParseParams("vcn=xiaoyan"));
  const auto yu = VoiceSettingsFrom(ParseParams("vcn=xiaoyu"));
  ASSERT_TRUE(yan && yu);
  EXPECT_NE(yan->voice, yu->voice);
  // Searching backwards from position 0 can match only at the start, so this asks whether the name
  // begins with "cmn".
  EXPECT_EQ(yan->voice.rfind("cmn", 0), 0u);
  EXPECT_EQ(yu->voice.rfind("cmn", 0), 0u);
}

TEST(VoiceSettings, ScalesVolumeAndSpeedAroundTheNormalFifty) {
  struct Case {
    const char* text;
    int volume;
    int rate;
  };
  // 250 is clamped to 100 before it is doubled to 200. A text with vol alone leaves the speed at
  // its normal 175.
  const Case cases[] = {
      {"vol=50,spd=50", 100, 175}, {"vol=default,spd=default", 100, 175}, {"vol=10", 20, 175},
      {"vol=0,spd=0", 0, 80},      {"vol=250,spd=100", 200, 450},
  };
  for (const auto& c : cases) {
    const auto settings = VoiceSettingsFrom(ParseParams(c.text));
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(settings->volume, c.volume) << c.text;
    EXPECT_EQ(settings->rate, c.rate) << c.text;
  }
}

TEST(VoiceSettings, RejectsWhatItDoesNotUnderstand) {
  for (const char* text : {"vcn=nobody", "vol=loud", "spd=5x"})
    EXPECT_FALSE(VoiceSettingsFrom(ParseParams(text))) << text;
}

}  // namespace
}  // namespace msc
