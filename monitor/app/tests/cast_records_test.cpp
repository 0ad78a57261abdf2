// The readers of the voice service's broadcast replies and the store the broadcast page keeps.
#include <replies/cast_records.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writer and reader share one buffer: Reader() covers only what has been written so far, so write
// the whole reply first. Each call starts again at the front, which lets two readers take the same
// reply.
struct Reply {
  std::vector<BYTE> bytes = std::vector<BYTE>(PACKAGE_BUFFER_SIZE);
  package writer;
  Reply() { writer.Init(bytes.data(), 0xA001, 0); }
  package Reader() { return package(bytes.data(), writer.Length()); }
};

TEST(CastReplies, ACommonBroadcastRowIsReadInItsOrderAndATitleOfNinetyNineCharactersWhole) {
  Reply reply;
  // 99 characters is the longest title that passes; the next test sends 100.
  const std::wstring title(99, L'题');
  reply.writer.WriteU32(1);
  reply.writer.WriteU32(41);
  reply.writer.WriteWStr(title.c_str());
  reply.writer.WriteWStr(L"");  // an empty text still carries its zero unit
  reply.writer.WriteU32(1);
  reply.writer.WriteU32(1700000000);
  package reader = reply.Reader();
  const auto casts = ReadNomalCasts(reader);
  ASSERT_EQ(casts.size(), 1u);
  EXPECT_EQ(casts[0].id, 41);
  EXPECT_EQ(casts[0].title, title);
  EXPECT_TRUE(casts[0].content.empty());
  EXPECT_EQ(casts[0].issystem, 1);
  EXPECT_EQ(casts[0].modifytime, 1700000000);
}

// Apart from the title the row is well formed, so the throw can only come from that one extra
// character. No shortened title and no partial list comes back.
TEST(CastReplies, ATitleOfAHundredCharactersRejectsTheWholeReply) {
  Reply reply;
  reply.writer.WriteU32(1);
  reply.writer.WriteU32(41);
  reply.writer.WriteWStr(std::wstring(100, L'题').c_str());
  reply.writer.WriteWStr(L"x");
  reply.writer.WriteU32(0);
  reply.writer.WriteU32(0);
  package reader = reply.Reader();
  EXPECT_THROW(ReadNomalCasts(reader), std::exception);
}

TEST(CastReplies, AThemeRowHasItsSystemFlagBeforeItsTimesAndItsTimeLast) {
  Reply reply;
  reply.writer.WriteU32(1);
  reply.writer.WriteU32(31);
  reply.writer.WriteWStr(L"欢迎");
  reply.writer.WriteWStr(L"欢迎光临");
  reply.writer.WriteU32(1);
  reply.writer.WriteWStr(L"");
  reply.writer.WriteU32(9);
  package reader = reply.Reader();
  const auto themes = ReadTimeCasts(reader);
  ASSERT_EQ(themes.size(), 1u);
  EXPECT_EQ(themes[0].issystem, 1);
  EXPECT_TRUE(themes[0].times.empty());
  EXPECT_EQ(themes[0].modifytime, 9);
  // The reply carries no such field, so the reader has to leave it at 0.
  EXPECT_EQ(themes[0].isnew, 0);
}

TEST(CastReplies, AResultByteOfZeroGivesNothingAndTheRestIsNotRead) {
  for (auto [result, expected] : {std::pair<BYTE, bool>{0, false}, {1, true}}) {
    Reply reply;
    reply.writer.WriteByte(result);
    // With a result of 0 the reply ends after that single byte, so a reader that went on would
    // find no fields there.
    if (result) {
      reply.writer.WriteU32(7);
      reply.writer.WriteU32(31);
      reply.writer.WriteWStr(L"12:30");
    }
    package added = reply.Reader();
    const auto row = ReadAddedTimeRow(added);
    EXPECT_EQ(row.has_value(), expected);
    if (row) {
      EXPECT_EQ(row->time, L"12:30");
    }
    package done = reply.Reader();
    EXPECT_EQ(ReadIdIfDone(done).has_value(), expected);
  }
}

TEST(CastStore, AKnownTimeRowTakesOnlyItsNewTimeAndADeletedThemeTakesItsRows) {
  CastRecords records;
  records.ReplaceThemes({{31, L"欢迎", L"a", L"", 1}, {50, L"Night", L"b", L"", 0}, {51, L"night", L"c", L"", 0}});
  records.PutTimeRow({2, 50, 0, L"08:00"});
  records.PutTimeRow({1, 31, 1, L"07:00"});
  // Id 2 is already stored under theme 50. This put names theme 31, yet only the time changes,
  // from 08:00 to 09:00, and the row stays with 50.
  records.PutTimeRow({2, 31, 1, L"09:00"});
  const auto rows = records.TimeRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 1u);  // ascending id
  EXPECT_EQ(rows[1].voiceid, 50u);
  EXPECT_EQ(rows[1].time, L"09:00");
  EXPECT_EQ(records.FindThemeByTitle(L"NIGHT")->id, 50);  // the first in list order, any letter case
  EXPECT_TRUE(records.IsSystemTheme(31));
  EXPECT_FALSE(records.IsSystemTheme(99));
  EXPECT_EQ(records.GetThemeTitle(99), L"");
  // Row 2 goes because it still belongs to theme 50, while row 1 of theme 31 keeps its 07:00.
  records.RemoveThemeTimes(50);
  EXPECT_FALSE(records.ThemeHasTimes(50));
  EXPECT_EQ(records.GetRowTime(1), L"07:00");
}

TEST(CastTexts, TrimAndCaseFreeEquality) {
  // The newline counts as space, and the blank between the letters stays.
  EXPECT_EQ(TrimSpace(L"  a b \n"), L"a b");
  EXPECT_EQ(TrimSpace(L"   "), L"");
  EXPECT_TRUE(EqualsIgnoringCase(L"Night", L"nIGHT"));
  // A text that is only the beginning of the other is not equal to it.
  EXPECT_FALSE(EqualsIgnoringCase(L"Night", L"Nigh"));
}

}  // namespace
