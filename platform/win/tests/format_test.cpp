/*
 * Tests printf-style formatting with the Windows meaning of the string conversions: %s takes text
 * of the format's own width and %S text of the other. The buffer functions are checked for their
 * result and for what they leave behind when the text does not fit.
 */
#include <string>

#include <gtest/gtest.h>

#include <win/format.h>

namespace {

TEST(FormatWide, FollowsTheWindowsMeaningOfConversions) {
  // The rows are formatted while the table is built. Less obvious ones: 65535 as %hd keeps 16 bits
  // and gives -1, a star takes its width from the arguments, and %n uses up its pointer without
  // output.
  const struct {
    std::wstring got;
    std::wstring want;
  } cases[] = {
      {FormatWide(L"ip=%s,port=%d", L"127.0.0.1", 6998), L"ip=127.0.0.1,port=6998"},
      {FormatWide(L"json=%S", "{\"a\":1}"), L"json={\"a\":1}"},
      {FormatWide(L"%S", "\xBA\xF4\xBD\xD0"), L"呼叫"},  // narrow text is in the ANSI code page
      {FormatWide(L"%ls|%hs|%ws", L"w", "n", L"w2"), L"w|n|w2"},
      {FormatWide(L"%c%C", L'呼', 'x'), L"呼x"},
      {FormatWide(L"%5s|%-5s|%.2s", L"ab", L"ab", L"abcd"), L"   ab|ab   |ab"},
      {FormatWide(L"%u %x %08X %I64d %I64u", 4294967295u, 255u, 0xABCu, -5LL, 18446744073709551615ULL),
       L"4294967295 ff 00000ABC -5 18446744073709551615"},
      {FormatWide(L"%ld %lld %zu %hd", 7L, 8LL, size_t{9}, 65535), L"7 8 9 -1"},
      {FormatWide(L"%.3f %e", 1.5, 100.0), L"1.500 1.000000e+02"},
      {FormatWide(L"%*d|%-*d|", 4, 1, 3, 2), L"   1|2  |"},
      {FormatWide(L"100%% %s", nullptr), L"100% (null)"},
      {FormatWide(L"%n%d", nullptr, 3), L"3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatAnsi, SwapsTheStringConversionsBack) {
  EXPECT_EQ(FormatAnsi("%s=%S", "key", L"呼叫"), "key=\xBA\xF4\xBD\xD0");
  EXPECT_EQ(FormatAnsi("%d-%s", 12, "x"), "12-x");
}

TEST(FormatIntoBuffer, TerminatesAndReportsCuts) {
  wchar_t wide[6];
  // Five digits and the terminator fill the buffer exactly; a sixth digit gives -1 and leaves the
  // first five, terminated.
  EXPECT_EQ(swprintf_s(wide, 6, L"%d", 12345), 5);
  EXPECT_EQ(std::wstring(wide), L"12345");
  EXPECT_EQ(swprintf_s(wide, 6, L"%d", 123456), -1);
  EXPECT_EQ(std::wstring(wide), L"12345");
  char narrow[4];
  EXPECT_EQ(sprintf_s(narrow, 4, "%s", "abcdef"), -1);
  EXPECT_STREQ(narrow, "abc");
}

}  // namespace
