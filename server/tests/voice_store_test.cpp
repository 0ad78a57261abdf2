/*
 * Drives the console's commands on the stored lists: common broadcasts, timed themes, their times
 * and the text voices. Each test sends JSON writes through the fixture, then checks the reply
 * bytes or queries the list again, with readCasts and errorText decoding the replies. The tests
 * start from the default rows, so ids and counts in them are worked out from those. Where a test
 * needs a state the commands cannot show or would be slow to reach, it opens the database beside
 * the running service.
 */
#include "voice_sev_fixture.h"

#include <net/protocol/voice_commands.h>

#include <server/db/cpp_sqlite3.h>
#include <server/db/extrapp_db.h>
#include <server/voice/voice_limits.h>

#include <cstdio>

namespace {

struct CastRow {
  DWORD voiceid;
  std::wstring theme;
  std::wstring content;
  DWORD issystem;
  DWORD modifytime;
};

// A row is id, theme, content, issystem, for timed themes one more text, then modifytime. The flag
// must match the command that was sent: with a wrong one the fields shift and the check that the
// package was read to its end is there to catch it.
std::vector<CastRow> readCasts(loopback::Bytes reply, bool themes) {
  package p = Body(reply);
  std::vector<CastRow> rows(p.ReadU32());
  // Room for 1024 characters and the terminator.
  static wchar_t text[1025];
  for (CastRow& row : rows) {
    row.voiceid = p.ReadU32();
    p.ReadWStr1024(text);
    row.theme = text;
    p.ReadWStr1024(text);
    row.content = text;
    row.issystem = p.ReadU32();
    if (themes) p.ReadWStr1024(text);
    row.modifytime = p.ReadU32();
  }
  EXPECT_EQ(p.Position(), p.Length());
  return rows;
}

// Expects status 1, so a reply that succeeded fails the calling test instead of having its body
// taken for a text.
std::wstring errorText(loopback::Bytes reply) {
  package p = Body(reply);
  EXPECT_EQ(p.Status(), 1u);
  wchar_t text[256];
  p.ReadWStr255(text);
  return text;
}

// Other tests build on these rows: common broadcasts hold ids 21 to 30, timed themes start at 31
// and there are 17 times. An added time therefore gets id 18, and the first added theme 41.
TEST_F(VoiceSevTest, DefaultRowsAreListed) {
  const auto casts = readCasts(CallBare(kConsole, CMD_QUERY_NOMALCAST), false);
  ASSERT_EQ(casts.size(), 10u);
  for (DWORD i = 0; i < 10; ++i) {
    EXPECT_EQ(casts[i].voiceid, 21 + i);
    EXPECT_EQ(casts[i].issystem, 1u);
    EXPECT_EQ(casts[i].modifytime, 0u);
  }
  EXPECT_EQ(casts[0].theme, L"请 网管 到服务台");
  EXPECT_EQ(casts[0].content, L"请网管到服务台");

  const auto themes = readCasts(CallBare(kConsole, CMD_QUERY_TIMECAST), true);
  ASSERT_EQ(themes.size(), 10u);
  EXPECT_EQ(themes[0].voiceid, 31u);
  EXPECT_EQ(themes[0].theme, L"欢迎");

  loopback::Bytes times = CallBare(kConsole, CMD_QUERY_SETTIMECAST);
  package p = Body(times);
  ASSERT_EQ(p.ReadU32(), 17u);
  EXPECT_EQ(p.ReadU32(), 1u);
  EXPECT_EQ(p.ReadU32(), 31u);
  wchar_t time[256];
  p.ReadWStr255(time);
  EXPECT_STREQ(time, L"08:00");
}

struct WriteCase {
  DWORD command;
  const char* json;
  std::vector<BYTE> body;  // the reply after its header
};

// The cases run in order on one service, so their order matters: deleting time 1 answers 1 and
// then 0, and adding the theme "new" twice answers id 41 both times. Ids are little-endian, -1
// coming back as four 0xFF bytes. A request whose id cannot be read has none to echo, so its body
// shrinks to a single 0 or to nothing.
TEST_F(VoiceSevTest, WritesAnswerWithTheirResult) {
  const WriteCase cases[] = {
      {CMD_DELETE_NOMALCAST, "{\"voice_id\":99}", {0, 99, 0, 0, 0}},
      {CMD_DELETE_NOMALCAST, "{\"voice_id\":-1}", {0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {CMD_DELETE_NOMALCAST, "{\"voice_id\":21}", {1, 21, 0, 0, 0}},
      {CMD_DELETE_CASTTIME, "{\"id\":1}", {1, 1, 0, 0, 0}},
      {CMD_DELETE_CASTTIME, "{\"id\":1}", {0, 1, 0, 0, 0}},
      {CMD_DELETE_TIMECAST, "{\"voice_id\":32,\"voice_theme\":\"x\"}", {1, 32, 0, 0, 0}},
      {CMD_MODIFY_TIMECAST_THEME, "{\"voice_id\":31,\"voice_theme\":\"t\",\"voice_sys\":true}", {0, 31, 0, 0, 0}},
      {CMD_MODIFY_TIMECAST_THEME, "{\"voice_id\":33,\"voice_theme\":\"t\",\"voice_sys\":false}", {1, 33, 0, 0, 0}},
      {CMD_MODIFY_CASTTIME, "{\"id\":3,\"voice_id\":999,\"voice_time\":\"10:30\"}", {0, 0, 0, 0}},
      {CMD_ADD_TIMECAST_THEME, "{\"voice_theme\":\"new\",\"voice_content\":\"c\"}", {41, 0, 0, 0}},
      {CMD_ADD_TIMECAST_THEME, "{\"voice_theme\":\"new\",\"voice_content\":\"c\"}", {41, 0, 0, 0}},
      {CMD_ADD_CASTTIME, "{\"voice_id\":\"text\"}", {0}},
      // Requests whose id cannot be read.
      {CMD_DELETE_CASTTIME, "{\"id\":[1]}", {0}},
      {CMD_DELETE_CASTTIME, "{\"id\":5000000000}", {0}},
      {CMD_DELETE_NOMALCAST, "{\"voice_id\":\"21\"}", {}},
      {CMD_DELETE_TIMECAST, "{\"voice_id\":\"text\"}", {0}},
      {CMD_MODIFY_TIMECAST_THEME, "{\"voice_id\":4294967296,\"voice_theme\":\"t\"}", {0}},
  };
  for (const WriteCase& c : cases) {
    const loopback::Bytes reply = CallJson(kConsole, c.command, c.json);
    // The whole body is compared, so a reply with extra or absent bytes fails too.
    EXPECT_EQ(std::vector<BYTE>(reply.begin() + 40, reply.end()), c.body) << std::hex << c.command << " " << c.json;
  }
  // Theme 32 went with its three times, time 1 was deleted.
  EXPECT_EQ(loopback::U32At(CallBare(kConsole, CMD_QUERY_SETTIMECAST), 40), 13u);
}

// A refused add keeps the layout of a successful one: result 0 and row id 0, with the broadcast id
// and time echoed. The count of 18 at the end shows that the second add stored nothing.
TEST_F(VoiceSevTest, AddedTimeAnswersItsNewRow) {
  const std::string add = "{\"voice_id\":35,\"voice_time\":\"12:30|18:30\",\"voice_sys\":false}";
  loopback::Bytes first = CallJson(kConsole, CMD_ADD_CASTTIME, add);
  package p = Body(first);
  EXPECT_EQ(p.ReadByte(), 1);
  EXPECT_EQ(p.ReadU32(), 18u);
  EXPECT_EQ(p.ReadU32(), 35u);
  wchar_t time[256];
  p.ReadWStr255(time);
  EXPECT_STREQ(time, L"12:30|18:30");
  // The same time again is refused as a failed add is.
  loopback::Bytes again = CallJson(kConsole, CMD_ADD_CASTTIME, add);
  package refused = Body(again);
  EXPECT_EQ(refused.ReadByte(), 0);
  EXPECT_EQ(refused.ReadU32(), 0u);
  EXPECT_EQ(refused.ReadU32(), 35u);
  refused.ReadWStr255(time);
  EXPECT_STREQ(time, L"12:30|18:30");
  EXPECT_EQ(loopback::U32At(CallBare(kConsole, CMD_QUERY_SETTIMECAST), 40), 18u);
}

// Two limits are told apart: broadcast 50 is full while 51 still takes a time, and later 37 is
// refused because the table as a whole is full.
TEST_F(VoiceSevTest, TimeRowsAreBoundedPerBroadcastAndInAll) {
  // Turns a number of minutes into a clock time, 1000 giving 16:40, and returns the result byte of
  // the reply. Times repeat from 1440 on, and a repeated time would be refused as a duplicate.
  auto add = [&](int voiceid, int n) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", n / 60 % 24, n % 60);
    return CallJson(kConsole, CMD_ADD_CASTTIME,
                    "{\"voice_id\":" + std::to_string(voiceid) + ",\"voice_time\":\"" + time + "\"}")[40];
  };
  // Broadcast 50 has no rows yet.
  for (int n = 0; n < merix::kTimeRowsPerBroadcast; ++n) ASSERT_EQ(add(50, n), 1) << n;
  EXPECT_EQ(add(50, 1000), 0);
  EXPECT_NE(Log().find("CVoiceSev::doAddCastTime->too many times, refused.(voiceid=50"), std::string::npos);
  EXPECT_EQ(add(51, 1000), 1);

  // Fill the table up to the limit in all from another connection.
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  std::vector<SqlStatement> fill;
  // The 17 default times, those of broadcast 50 and the one of 51; the loop below adds just the
  // rows that are left up to the limit.
  const int stored = 17 + merix::kTimeRowsPerBroadcast + 1;
  for (int n = stored; n < merix::kTimeRowsInAll; ++n)
    fill.push_back({"INSERT INTO main.tTimeCast('voiceid','time') VALUES(?,?);", {std::int64_t(1000 + n), "00:00"}});
  ASSERT_TRUE(db.ExecAllInTransaction(fill));
  EXPECT_EQ(add(37, 1000), 0);
  EXPECT_EQ(loopback::U32At(CallBare(kConsole, CMD_QUERY_SETTIMECAST), 40), DWORD(merix::kTimeRowsInAll));
}

// Of four adds three rows come out, 13 with the defaults: the repeated long theme is dropped and
// the first content "c" stays. A theme equal to a default row's is still added. Quotes and SQL in
// a theme or content are kept as plain text.
TEST_F(VoiceSevTest, CommonBroadcastThemesAreCutAndNotAddedTwice) {
  const std::string longTheme(60, 'a');
  CallJson(kConsole, CMD_ADD_NOMALCAST,
           "{\"voice_id\":0,\"voice_theme\":\"" + longTheme + "\",\"voice_content\":\"c\"}");
  CallJson(kConsole, CMD_ADD_NOMALCAST,
           "{\"voice_id\":0,\"voice_theme\":\"" + longTheme + "\",\"voice_content\":\"d\"}");
  CallJson(kConsole, CMD_ADD_NOMALCAST,
           "{\"voice_theme\":\"" + gbk(L"请 网管 到服务台") + "\",\"voice_content\":\"again\"}");
  CallJson(kConsole, CMD_ADD_NOMALCAST, "{\"voice_theme\":\"it's; DROP TABLE tCast;--\",\"voice_content\":\"q'\"}");
  auto casts = readCasts(CallBare(kConsole, CMD_QUERY_NOMALCAST), false);
  ASSERT_EQ(casts.size(), 13u);
  EXPECT_EQ(casts[10].theme, std::wstring(48, L'a'));
  EXPECT_EQ(casts[10].content, L"c");
  EXPECT_EQ(casts[10].issystem, 0u);
  EXPECT_EQ(casts[11].theme, L"请 网管 到服务台");
  EXPECT_EQ(casts[12].theme, L"it's; DROP TABLE tCast;--");
  EXPECT_EQ(casts[12].content, L"q'");

  const DWORD id = casts[10].voiceid;
  CallJson(kConsole, CMD_MODIFY_NOMALCAST,
           "{\"voice_id\":" + std::to_string(id) + ",\"voice_theme\":\"" + longTheme + "\",\"voice_content\":\"e\"}");
  casts = readCasts(CallBare(kConsole, CMD_QUERY_NOMALCAST), false);
  EXPECT_EQ(casts[10].content, L"e");
  EXPECT_EQ(casts[10].theme, std::wstring(48, L'a'));  // lists cut what they show
  CppSQLite3DB stored;
  stored.open((home / "config/voice.db").c_str());
  // The theme of 60 characters is stored with 49 and listed with 48, so the list alone would not
  // show the length in the table.
  EXPECT_EQ(stored.execScalar({"SELECT length(theme) FROM tCast WHERE voiceid=?;", {std::int64_t(id)}}), 49);
}

// Deletes the ten default rows one by one; an empty table answers with an error rather than a
// count of 0, and the next start fills it again.
TEST_F(VoiceSevTest, EmptyListIsAnErrorAndStartBringsDefaultsBack) {
  for (int id = 21; id <= 30; ++id)
    CallJson(kConsole, CMD_DELETE_NOMALCAST, "{\"voice_id\":" + std::to_string(id) + "}");
  EXPECT_EQ(errorText(CallBare(kConsole, CMD_QUERY_NOMALCAST)), L"no data.");
  Restart();
  EXPECT_EQ(readCasts(CallBare(kConsole, CMD_QUERY_NOMALCAST), false).size(), 10u);
}

// Only the first request leaves a row. The others use slot 11, a text of 1025 characters where the
// list carries 1024, a file name of 256 where it carries 255, or a play command, which stores
// nothing.
TEST_F(VoiceSevTest, TextVoicesKeepTenSlotsThatFitTheirList) {
  CallJson(kConsole, CMD_TEXT_VOICE,
           "{\"id\":3,\"voice_txt\":\"" + gbk(L"呼叫") + "\",\"voice_filename\":\"a.wav\",\"x\":1}");
  CallJson(kConsole, CMD_TEXT_VOICE, "{\"id\":11,\"voice_txt\":\"t\",\"voice_filename\":\"b.wav\"}");
  CallJson(kConsole, CMD_TEXT_VOICE,
           "{\"id\":4,\"voice_txt\":\"" + std::string(1025, 'x') + "\",\"voice_filename\":\"c\"}");
  CallJson(kConsole, CMD_TEXT_VOICE,
           "{\"id\":5,\"voice_txt\":\"t\",\"voice_filename\":\"" + std::string(256, 'f') + "\"}");
  CallJson(kConsole, CMD_PLAY_NOMALCAST, "{\"id\":6,\"voice_txt\":\"t\"}");
  CallJson(kConsole, CMD_DELETE_TEXTVOICE, "{\"voice_id\":0}");

  loopback::Bytes list = CallBare(kConsole, CMD_QUERY_TEXTVOICE);
  package p = Body(list);
  ASSERT_EQ(p.ReadU32(), 1u);
  EXPECT_EQ(p.ReadU32(), 3u);
  wchar_t text[1025];
  p.ReadWStr1024(text);
  EXPECT_STREQ(text, L"呼叫");
  p.ReadWStr255(text);
  EXPECT_STREQ(text, L"a.wav");
  EXPECT_EQ(p.ReadU32(), 0u);

  CallJson(kConsole, CMD_DELETE_TEXTVOICE, "{\"voice_id\":3}");
  // Unlike the common broadcasts, an empty list of text voices is a plain count of 0.
  EXPECT_EQ(loopback::U32At(CallBare(kConsole, CMD_QUERY_TEXTVOICE), 40), 0u);
}

}  // namespace
