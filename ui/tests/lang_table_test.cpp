/*
 * Runs the translation table against a skin/lang.json in a temporary home, moving the clock
 * instead of waiting. Tests write the file's bytes or leave it out, ask for texts, and read the
 * file back where saving matters. The table keeps its state between calls, so the fixture resets
 * it around each test, and the test that switches languages also resets it for each row. Alerts go
 * to a recorder that keeps only the caption.
 */
#include <gtest/gtest.h>

#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <win/clock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <ui/lang_table.h>

namespace {

std::wstring g_alertCaption;
void RecordAlert(const std::wstring&, const std::wstring& caption) { g_alertCaption = caption; }

class Lang : public ::testing::Test {
 protected:
  void SetUp() override {
    LangTable::ResetForTest();
    LangTable::SetAlert(RecordAlert);
    g_alertCaption.clear();
    // An ofstream creates no directories, so without this one WriteTable would fail silently.
    std::filesystem::create_directories(m_home / "skin");
  }
  void TearDown() override {
    LangTable::SetAlert(nullptr);
    LangTable::ResetForTest();
    ClockSetOffset(0);
  }
  // Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the end of
  // the statement, so the bytes are in the file before the table reads it.
  void WriteTable(const std::string& bytes) { std::ofstream(m_home / "skin/lang.json", std::ios::binary) << bytes; }
  std::string ReadTable() {
    std::ifstream in(m_home / "skin/lang.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  merix_testing::TempHome m_home;
};

}  // namespace

TEST_F(Lang, TranslationsFollowTheConfiguredCodeExactly) {
  WriteTable(R"({"确定": {"trk": "Tamam", "chs": ""}, "取消": {"chs": "取消了", "trk": "İptal"}, "提示": null})");
  struct Case {
    const wchar_t* code;
    const wchar_t* source;
    const wchar_t* expected;
  } cases[] = {
      {L"", L"取消", L"取消了"},   {L"", L"确定", L"确定"},  // empty translation: unchanged
      {L"trk", L"确定", L"Tamam"}, {L"trk", L"提示", L"提示"}, {L"CHS", L"取消", L"取消"},  // codes compare exactly
  };
  for (const Case& c : cases) {
    LangTable::ResetForTest();
    AfxSetConfigString(L"config", L"language", c.code);
    EXPECT_EQ(LangTable::GetText(c.source), c.expected) << c.source;
  }
  EXPECT_EQ(LangTable::GetLanguage(), L"CHS");
}

TEST_F(Lang, NullAndEmptyTextsGiveEmptyTextsAndAreNotCollected) {
  EXPECT_EQ(LangTable::GetText(nullptr), L"");
  EXPECT_EQ(LangTable::GetText(L""), L"");
  EXPECT_FALSE(std::filesystem::exists(m_home / "skin/lang.json"));
}

TEST_F(Lang, CollectedTextsAreSavedAtMostEveryThreeSeconds) {
  // The table counts whole seconds of the clock: the test starts just after one, or the real time it
  // takes could carry 2 s of clock over three seconds' boundaries.
  ClockAdvance(1000 - ClockNowMilliseconds() % 1000);
  EXPECT_EQ(LangTable::GetText(L"呼叫网管"), L"呼叫网管");  // no file yet: written at once
  EXPECT_NE(ReadTable().find("\"呼叫网管\" : null"), std::string::npos);
  // Two seconds after the first save a new text is only held in memory; one second later the next
  // new text takes it along into the file.
  ClockAdvance(2000);
  LangTable::GetText(L"服务台");
  EXPECT_EQ(ReadTable().find("服务台"), std::string::npos);
  ClockAdvance(1000);
  LangTable::GetText(L"退出");
  const std::string saved = ReadTable();
  EXPECT_NE(saved.find("服务台"), std::string::npos);
  EXPECT_NE(saved.find("退出"), std::string::npos);
}

TEST_F(Lang, ASaveKeepsEveryCodeInMemberOrder) {
  WriteTable(R"({"b": {"trk": "B", "chs": "贝"}, "a": {"chs": "阿"}})");
  ClockAdvance(-10000);  // loaded "long ago"
  LangTable::GetText(L"b");
  ClockSetOffset(0);
  // The load happened ten seconds ago by the table's clock, so this new text is past the
  // three-second limit and is written at once.
  LangTable::GetText(L"c");
  EXPECT_EQ(ReadTable(),
            "{\n   \"a\" : {\n      \"chs\" : \"阿\"\n   },\n   \"b\" : {\n      \"chs\" : \"贝\",\n      \"trk\" : "
            "\"B\"\n   "
            "},\n   \"c\" : null\n}\n");
}

TEST_F(Lang, TheFileIsReadUpToItsFirstZeroByte) {
  WriteTable(std::string(R"({"a": {"chs": "阿"}})") + '\0' + "junk that would not parse");
  EXPECT_EQ(LangTable::GetText(L"a"), L"阿");
  EXPECT_TRUE(g_alertCaption.empty());
}

TEST_F(Lang, AnUnreadableFileIsReportedAndNeverOverwritten) {
  // The JSON behind the byte order mark is well formed, so the mark alone makes the read fail.
  const std::string withMark = "\xEF\xBB\xBF{\"a\": {\"chs\": \"阿\"}}";
  WriteTable(withMark);
  EXPECT_EQ(LangTable::GetText(L"a"), L"a");
  EXPECT_EQ(g_alertCaption, L"read json failed \"skin\\lang.json\"");
  // Five seconds is past the save limit, so an unchanged file shows that saving is off after a
  // failed read, not merely put off.
  ClockAdvance(5000);
  LangTable::GetText(L"b");
  EXPECT_EQ(ReadTable(), withMark);
}
