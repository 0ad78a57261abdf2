/*
 * Checks the time formatting and text splitting helpers against fixed results. LocalSeconds builds
 * its input from local calendar fields through the clock's own conversion, so the expected texts
 * do not depend on the time zone of the machine.
 */
#include <monitor/time_texts.h>

#include <net/text_conv.h>
#include <win/clock.h>

#include <gtest/gtest.h>

namespace {

LONGLONG LocalSeconds(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME local{};
  local.wYear = year;
  local.wMonth = month;
  local.wDay = day;
  local.wHour = hour;
  local.wMinute = minute;
  local.wSecond = second;
  return ClockLocalToSeconds(local);
}

}  // namespace

TEST(TimeTexts, DateTimeAndHourMinuteInLocalTime) {
  const LONGLONG at = LocalSeconds(2026, 3, 7, 23, 5, 9);
  EXPECT_EQ(FormatDateTime(at), "2026-03-07 23:05:09");
  EXPECT_EQ(FormatHourMinuteA(at), "23:05");
  EXPECT_EQ(FormatHourMinute(at), L"23:05");
  EXPECT_EQ(FormatHourMinuteA(LocalSeconds(2026, 1, 1, 0, 0, 0)), "00:00");
}

TEST(TimeTexts, Durations) {
  struct Case {
    DWORD seconds;
    const wchar_t* text;
  };
  // Hours are not carried into days: 90061 is 25 * 3600 + 61, which gives 25 hours, 1 minute and 1
  // second.
  const Case cases[] = {{3725, L"1小时2分5秒"}, {0, L"0小时0分0秒"}, {59, L"0小时0分59秒"}, {90061, L"25小时1分1秒"}};
  for (const Case& c : cases) {
    std::string expected;
    WideToAnsi(c.text, expected);
    EXPECT_EQ(FormatDuration(c.seconds), expected) << c.seconds;
  }
}

TEST(TimeTexts, SplitKeepsInnerEmptyPiecesAndDropsAnEmptyTail) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> pieces;
  };
  const Case cases[] = {
      {L"a||b", {L"a", L"", L"b"}}, {L"a|b|", {L"a", L"b"}}, {L"", {}}, {L"|a", {L"", L"a"}}, {L"abc", {L"abc"}}};
  for (const Case& c : cases) {
    // The stale piece proves that SplitWString replaces the old contents, even when the text is
    // empty.
    std::vector<std::wstring> pieces{L"stale"};
    SplitWString(c.text, L'|', pieces);
    EXPECT_EQ(pieces, c.pieces) << std::string(c.text, c.text + wcslen(c.text));
  }
}
