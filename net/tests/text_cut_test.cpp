/*
 * Checks that texts above a character limit are shortened and end in an ellipsis, for wide strings
 * and for GBK bytes.
 */
#include <gtest/gtest.h>

#include <net/text_conv.h>
#include <net/text_cut.h>

namespace {

// The mark counts towards the limit: 400 leaves 399 characters and the mark. A limit of 0 leaves
// no room even for that.
TEST(CutWithMark, KeepsShortTextsAndCutsLongOnesToTheLimitWithTheMark) {
  struct Case {
    std::wstring text;
    size_t limit;
    std::wstring kept;
  } cases[] = {
      {L"", 4, L""},
      {L"呼叫网管", 4, L"呼叫网管"},
      {L"呼叫网管呀", 4, L"呼叫网…"},
      {std::wstring(65535, L'水'), 400, std::wstring(399, L'水') + L"…"},
      {L"ab", 0, L""},
  };
  for (const Case& k : cases) EXPECT_EQ(CutWithMark(k.text, k.limit), k.kept) << k.text.size();
}

TEST(CutAnsiWithMark, CountsCharactersNotBytes) {
  const std::string four = Ansi(L"呼叫网管");  // eight bytes
  EXPECT_EQ(CutAnsiWithMark(four, 4), four);
  // Five characters in nine bytes: three are kept and the mark becomes the fourth.
  EXPECT_EQ(CutAnsiWithMark(four + "a", 4), Ansi(L"呼叫网…"));
  EXPECT_EQ(CutAnsiWithMark("abcdef", 4), Ansi(L"abc…"));
  EXPECT_EQ(CutAnsiWithMark(std::string(60000, 'x'), 400), Ansi(std::wstring(399, L'x') + L"…"));
}

}  // namespace
