/*
 * Checks that monitor settings survive the trip through JSON and what the parser does with
 * incomplete or oversized input. The first test goes from MonitorOptions through
 * BuildSettingsJson, ParseJsonBody and ParseSettingsJson back to MonitorOptions. The second skips
 * the builder and feeds the parser a body with a single key.
 */
#include <net/protocol/monitor_options.h>

#include <net/json/json_body.h>

#include <gtest/gtest.h>

TEST(SettingsJson, WhatIsWrittenReadsBackTheSame) {
  MonitorOptions written;
  written.sounds = CastSoundSet(L"叮咚", L"神秘园之歌", L"提示", L"普通话-小宁");
  written.needcastip = true;
  written.callinterval = 45;
  written.evasiontip = true;
  written.volume = 0;
  written.area = false;
  written.starttimecast = true;
  std::string json;
  BuildSettingsJson(written, json);
  const MonitorOptions read = ParseSettingsJson(ParseJsonBody(json));
  EXPECT_EQ(read.sounds.nomalcastpre, L"叮咚");
  EXPECT_EQ(read.sounds.timecastbg, L"神秘园之歌");
  EXPECT_EQ(read.sounds.txtcastpre, L"提示");
  EXPECT_EQ(read.sounds.voicetype, L"普通话-小宁");
  EXPECT_EQ(read.needcastip, written.needcastip);
  EXPECT_EQ(read.callinterval, written.callinterval);
  // arrowtalk and calladmintip were not assigned above, so these checks cover values left as
  // MonitorOptions constructs them.
  EXPECT_EQ(read.arrowtalk, written.arrowtalk);
  EXPECT_EQ(read.evasiontip, written.evasiontip);
  EXPECT_EQ(read.calladmintip, written.calladmintip);
  EXPECT_EQ(read.volume, written.volume);
  EXPECT_EQ(read.area, written.area);
  EXPECT_EQ(read.starttimecast, written.starttimecast);
}

TEST(SettingsJson, MissingKeysReadAsNothingAndLongTextsAreCut) {
  const MonitorOptions read = ParseSettingsJson(ParseJsonBody("{\"voicetype\":\"" + std::string(200, 'v') + "\"}"));
  // Of the 200 characters sent, 126 remain; the cut is silent and the rest of the settings still
  // parse.
  EXPECT_EQ(read.sounds.voicetype, std::wstring(126, L'v'));
  EXPECT_EQ(read.sounds.nomalcastpre, L"");
  EXPECT_EQ(read.callinterval, 0);
  EXPECT_EQ(read.volume, 0);
  EXPECT_FALSE(read.area);
}
