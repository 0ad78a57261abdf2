#include <monitor/monitor_options.h>

#include <merix/config.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

TEST(MonitorOptions, DefaultsWhenTheSectionIsEmpty) {
  merix_testing::TempHome home;
  MonitorOptions options;
  LoadMonitorOptions(options);
  EXPECT_FALSE(options.needcastip);
  EXPECT_EQ(options.callinterval, 30);
  EXPECT_FALSE(options.arrowtalk);
  EXPECT_FALSE(options.evasiontip);
  EXPECT_FALSE(options.calladmintip);
  EXPECT_EQ(options.volume, 50);
  EXPECT_TRUE(options.area);
  EXPECT_FALSE(options.starttimecast);
  const CastSoundSet sounds = CopyCastSoundSet(options);
  EXPECT_EQ(sounds.normalCastPrefix, L"");
  EXPECT_EQ(sounds.voiceType, L"");
}

TEST(MonitorOptions, StoredValuesUnderTheirOwnKeys) {
  merix_testing::TempHome home;
  AfxSetConfigString(L"system", L"nomalcastpre", L"叮咚");
  AfxSetConfigString(L"system", L"timecastbg", L"神秘园之歌");
  AfxSetConfigString(L"system", L"txtcastpre", L"提示");
  AfxSetConfigString(L"system", L"voicetype", L"普通话-小宁");
  AfxSetConfigString(L"system", L"arrowcasttip", L"7");
  AfxSetConfigString(L"system", L"calltnterval", L"45");
  AfxSetConfigString(L"system", L"volume", L"0");
  AfxSetConfigString(L"system", L"area", L"0");
  AfxSetConfigString(L"system", L"calladmintip", L"1");
  MonitorOptions options;
  LoadMonitorOptions(options);
  EXPECT_TRUE(options.needcastip);
  EXPECT_EQ(options.callinterval, 45);
  EXPECT_EQ(options.volume, 0);
  EXPECT_FALSE(options.area);
  EXPECT_TRUE(options.calladmintip);
  const CastSoundSet sounds = CopyCastSoundSet(options);
  EXPECT_EQ(sounds.normalCastPrefix, L"叮咚");
  EXPECT_EQ(sounds.timeCastBackground, L"神秘园之歌");
  EXPECT_EQ(sounds.textCastPrefix, L"提示");
  EXPECT_EQ(sounds.voiceType, L"普通话-小宁");
}
