/*
 * Saves voice settings as the console and reads them back in two ways: the console's full set
 * through CMD_QUERY_SYSSET and the seat's two fields through CMD_QUERY_CLIENTSET. Request bodies
 * come from settingsJson, and servedSettings strips a console reply down to its JSON, which is
 * compared as one exact string. Restart() puts a new service in between where a test must tell
 * stored settings from those held in memory.
 */
#include "voice_sev_fixture.h"

#include <server/db/cpp_sqlite3.h>
#include <net/protocol/voice_commands.h>

namespace {

// The rest is pasted in right after voicetype, so it must be empty or begin with a comma.
std::string settingsJson(const std::string& voicetype, const std::string& rest) {
  return "{\"nomalcastpre\":\"a\",\"timecastbg\":\"b\",\"txtcastpre\":\"c\",\"voicetype\":\"" + voicetype + "\"" +
         rest + "}";
}

// The body starts with a count, 1 here, at offset 40 behind the header; the JSON follows at 44.
std::string servedSettings(loopback::Bytes reply) {
  EXPECT_EQ(loopback::U32At(reply, 40), 1u);
  return loopback::NarrowAt(reply, 44);
}

TEST_F(VoiceSevTest, FreshSettingsAreTheDefaultRow) {
  EXPECT_EQ(servedSettings(CallBare(kConsole, CMD_QUERY_SYSSET)),
            "{\"area\":true,\"arrowtalk\":true,\"calladmintip\":true,\"callinterval\":30,\"evasiontip\":true,"
            "\"needcastip\":true,\"nomalcastpre\":\"" +
                gbk(L"叮咚") + "\",\"starttimecast\":true,\"timecastbg\":\"" + gbk(L"神秘园之歌") +
                "\",\"txtcastpre\":\"" + gbk(L"叮咚") + "\",\"voicetype\":\"" + gbk(L"普通话-小燕") +
                "\",\"volume\":100}\n");
  EXPECT_EQ(loopback::NarrowAt(CallBare(kSeat, CMD_QUERY_CLIENTSET), 40), "{\"arrowtalk\":true,\"timeinterval\":30}\n");
}

// A save replaces the whole set: booleans left out come back false and volume 0, though the
// default row had true and 100. Other types are converted where they can be ("yes" to true, 0 to
// false), and 200 characters of voicetype are cut to 126.
TEST_F(VoiceSevTest, SavedSettingsAreServedAndSurviveARestart) {
  const loopback::Bytes saved =
      CallJson(kConsole, CMD_SAVE_SYSSET,
               settingsJson(std::string(200, 'v'),
                            ",\"arrowtalk\":false,\"callinterval\":45,\"needcastip\":\"yes\",\"area\":0"));
  EXPECT_EQ(saved.size(), 40u);
  EXPECT_EQ(loopback::U32At(saved, 20), 0u);
  const std::string seat = "{\"arrowtalk\":false,\"timeinterval\":45}\n";
  const std::string console =
      "{\"area\":false,\"arrowtalk\":false,\"calladmintip\":false,\"callinterval\":45,"
      "\"evasiontip\":false,\"needcastip\":true,\"nomalcastpre\":\"a\",\"starttimecast\":false,"
      "\"timecastbg\":\"b\",\"txtcastpre\":\"c\",\"voicetype\":\"" +
      std::string(126, 'v') + "\",\"volume\":0}\n";
  EXPECT_EQ(loopback::NarrowAt(CallBare(kSeat, CMD_QUERY_CLIENTSET), 40), seat);
  EXPECT_EQ(servedSettings(CallBare(kConsole, CMD_QUERY_SYSSET)), console);
  Restart();
  EXPECT_EQ(loopback::NarrowAt(CallBare(kSeat, CMD_QUERY_CLIENTSET), 40), seat);
  EXPECT_EQ(servedSettings(CallBare(kConsole, CMD_QUERY_SYSSET)), console);
}

TEST_F(VoiceSevTest, SettingsOfTheWrongTypeChangeNothing) {
  const std::string before = servedSettings(CallBare(kConsole, CMD_QUERY_SYSSET));
  for (const std::string rest : {",\"volume\":\"loud\"", ",\"callinterval\":true,\"voicetype\":3"}) {
    EXPECT_EQ(CallJson(kConsole, CMD_SAVE_SYSSET, settingsJson("x", rest)).size(), 40u);
  }
  // 70000 opening braces are no complete JSON, yet the request is answered with a bare header like
  // the others.
  EXPECT_EQ(CallJson(kConsole, CMD_SAVE_SYSSET, std::string(70000, '{')).size(), 40u);
  EXPECT_EQ(servedSettings(CallBare(kConsole, CMD_QUERY_SYSSET)), before);
  Restart();
  EXPECT_EQ(servedSettings(CallBare(kConsole, CMD_QUERY_SYSSET)), before);
}

TEST_F(VoiceSevTest, SettingsThatCannotBeStoredAreReportedAsFailed) {
  CppSQLite3DB other;
  other.open((home / "config/voice.db").c_str());
  // Dropping the table over a second connection makes the save fail in the database, with a
  // request that is itself valid.
  other.execDML("DROP TABLE tSysSet;");
  loopback::Bytes reply = CallJson(kConsole, CMD_SAVE_SYSSET, settingsJson("x", ",\"callinterval\":12"));
  package p = Body(reply);
  EXPECT_EQ(p.Status(), 1u);
  wchar_t text[256];
  p.ReadWStr255(text);
  EXPECT_STREQ(text, L"系统配置更新失败");
  EXPECT_NE(Log().find("系统配置更新失败"), std::string::npos);
  // The live settings follow the console all the same.
  EXPECT_EQ(loopback::NarrowAt(CallBare(kSeat, CMD_QUERY_CLIENTSET), 40),
            "{\"arrowtalk\":false,\"timeinterval\":12}\n");
}

}  // namespace
