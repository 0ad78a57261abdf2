/*
 * Checks how stored settings become a MonitorOptions record and how SharedMonitorOptions passes
 * whole records between threads. The loading tests create a TempHome before they touch the
 * configuration, and stored strings must be written before LoadMonitorOptions runs. The threading
 * test uses no stored settings: a worker replaces the shared record while the test thread compares
 * the fields of each snapshot.
 */
#include <monitor/monitor_options.h>

#include <merix/config.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
  const CastSoundSet& sounds = options.sounds;
  EXPECT_EQ(sounds.nomalcastpre, L"");
  EXPECT_EQ(sounds.voicetype, L"");
}

TEST(MonitorOptions, StoredValuesUnderTheirOwnKeys) {
  merix_testing::TempHome home;
  AfxSetConfigString(L"system", L"nomalcastpre", L"叮咚");
  AfxSetConfigString(L"system", L"timecastbg", L"神秘园之歌");
  AfxSetConfigString(L"system", L"txtcastpre", L"提示");
  AfxSetConfigString(L"system", L"voicetype", L"普通话-小宁");
  // The key arrowcasttip feeds needcastip, and 7 must load as true, so the flag is more than a
  // comparison with 1.
  AfxSetConfigString(L"system", L"arrowcasttip", L"7");
  // The key differs from the field name: callinterval is loaded from calltnterval, and 45 replaces
  // the default 30.
  AfxSetConfigString(L"system", L"calltnterval", L"45");
  // A stored zero must survive as 0 and not fall back to the default 50.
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
  const CastSoundSet& sounds = options.sounds;
  EXPECT_EQ(sounds.nomalcastpre, L"叮咚");
  EXPECT_EQ(sounds.timecastbg, L"神秘园之歌");
  EXPECT_EQ(sounds.txtcastpre, L"提示");
  EXPECT_EQ(sounds.voicetype, L"普通话-小宁");
}

// A reader never sees half of a settings reply: the two records below differ in every field.
TEST(SharedMonitorOptions, ReadsAreWholeRecordsWhileAWorkerReplacesThem) {
  MonitorOptions quiet;
  quiet.sounds = CastSoundSet(L"a", L"a", L"a", L"a");
  MonitorOptions loud;
  loud.sounds = CastSoundSet(L"b", L"b", L"b", L"b");
  loud.needcastip = loud.arrowtalk = loud.evasiontip = loud.calladmintip = loud.starttimecast = true;
  loud.callinterval = 60;
  loud.volume = 100;
  loud.area = false;
  SharedMonitorOptions shared;
  shared.Replace(quiet);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The last i is 1999, which is odd, so the final record is loud; the check after the join
    // depends on it.
    for (int i = 0; i < 2000; ++i) shared.Replace(i % 2 ? loud : quiet);
    done = true;
  });
  int reads = 0;
  // Testing reads as well guarantees one pass even if the worker finishes first.
  while (!done || reads == 0) {
    const MonitorOptions seen = shared.Snapshot();
    const bool isLoud = seen.volume == 100;
    EXPECT_EQ(seen.sounds.voicetype, isLoud ? L"b" : L"a");
    EXPECT_EQ(seen.callinterval, isLoud ? 60 : 30);
    EXPECT_EQ(seen.starttimecast, isLoud);
    // This is a second read and may see a newer record than seen, so it checks just the length, 1
    // in both.
    EXPECT_EQ(CopyCastSoundSet(shared).nomalcastpre.size(), 1u);
    ++reads;
  }
  worker.join();
  EXPECT_EQ(shared.Snapshot().volume, 100);  // the last write was the loud record
}
