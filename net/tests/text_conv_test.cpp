/*
 * Converts text between wide strings and GBK bytes and checks that the result replaces what the
 * output string held before, even when the conversion fails.
 */
#include <gtest/gtest.h>

#include <net/text_conv.h>

namespace {

TEST(WideToAnsi, ConvertsToGbk) {
  std::string out = "stale";
  EXPECT_TRUE(WideToAnsi(L"呼叫网管", out));
  EXPECT_EQ(out, "\xBA\xF4\xBD\xD0\xCD\xF8\xB9\xDC");
}

// Missing and empty text both report failure, and the old content must be gone so that a caller
// cannot use it by mistake.
TEST(WideToAnsi, EmptyOrMissingTextFailsWithEmptyResult) {
  std::string out = "stale";
  EXPECT_FALSE(WideToAnsi(L"", out));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(WideToAnsi(nullptr, out));
  EXPECT_EQ(out, "");
}

TEST(WideToAnsi, CharactersGbkLacksBecomeQuestionMarks) {
  std::string out;
  // The middle character lies outside GBK and gives one question mark, not one for each half of a
  // surrogate pair.
  EXPECT_TRUE(WideToAnsi(L"网\U0001F600管", out));
  EXPECT_EQ(out, "\xCD\xF8?\xB9\xDC");
}

TEST(AnsiToWide, ConvertsFromGbk) {
  std::wstring out = L"stale";
  EXPECT_TRUE(AnsiToWide("\xBA\xF4\xBD\xD0 ok", out));
  EXPECT_EQ(out, L"呼叫 ok");
  EXPECT_FALSE(AnsiToWide(nullptr, out));
  EXPECT_EQ(out, L"");
  EXPECT_FALSE(AnsiToWide("", out));
}

}  // namespace
