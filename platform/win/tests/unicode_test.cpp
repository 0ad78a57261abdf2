/*
 * Tests conversions between wide text, which holds one code point per character here, and GBK,
 * UTF-8 and UTF-16. Broken or unsupported input is replaced and conversion goes on, except for a
 * lone UTF-16 surrogate, which passes through. Byte strings are written as hex escapes so that the
 * expected encoding is visible.
 */
#include <string>

#include <gtest/gtest.h>

#include <win/unicode.h>

namespace {

TEST(Gbk, EncodesChineseAsTheAnsiCodePage) {
  EXPECT_EQ(WideToCodePage(CP_ACP, L"呼叫网管"), "\xBA\xF4\xBD\xD0\xCD\xF8\xB9\xDC");
  EXPECT_EQ(CodePageToWide(CP_ACP, "\xBA\xF4\xBD\xD0\xCD\xF8\xB9\xDC"), L"呼叫网管");
  EXPECT_EQ(WideToCodePage(CP_ACP, L"abc 123"), "abc 123");
  EXPECT_EQ(CodePageToWide(CP_ACP, "abc 123"), L"abc 123");
  EXPECT_EQ(WideToCodePage(CP_ACP, L"PC-网管 1"), "PC-\xCD\xF8\xB9\xDC 1");
  EXPECT_EQ(CodePageToWide(CP_ACP, "PC-\xCD\xF8\xB9\xDC 1"), L"PC-网管 1");
}

TEST(Gbk, ACharacterGbkLacksBecomesAQuestionMark) {
  bool usedDefault = false;
  // Both the emoji and the Thai letter are missing from GBK, and each costs one question mark.
  EXPECT_EQ(WideToCodePage(CP_ACP, L"a\U0001F600b\u0E01", &usedDefault), "a?b?");
  EXPECT_TRUE(usedDefault);
  BOOL used = FALSE;
  char out[8] = {};
  // Length -1 means zero-terminated text, so the terminator is counted: x, the question mark and
  // the zero make 3.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"x\U0001F600", -1, out, sizeof(out), nullptr, &used), 3);
  EXPECT_STREQ(out, "x?");
  EXPECT_TRUE(used);
}

TEST(Gbk, InvalidBytesBecomeReplacementCharacters) {
  // The literal is split because b is a hex digit and would otherwise join the escape.
  EXPECT_EQ(CodePageToWide(CP_ACP,
                           "a\xFF"
                           "b"),
            L"a\uFFFDb");
  EXPECT_EQ(CodePageToWide(CP_ACP, "\xBA"), L"\uFFFD");  // a cut-off pair
}

TEST(CodePage, Win32SizesAskAndCopy) {
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, nullptr, 0), 3);  // terminator included
  wchar_t out[3];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, out, 3), 3);
  EXPECT_EQ(std::wstring(out), L"h\u00E9");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, out, 2), 0);  // too small
  // With an explicit length no terminator is added: two characters of two bytes make 4.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"网管", 2, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -1, out, 3), 0);  // unknown code page
}

TEST(Utf8, DecodesValidTextAndReplacesBrokenSequences) {
  // A broken sequence yields one replacement for each of its bytes, so the cut-off pair gives two
  // and the surrogate three.
  const struct {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"\xE5\x91\xBC\xE5\x8F\xAB", L"呼叫"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"a\x80z", L"a\uFFFDz"},                  // stray continuation byte
      {"\xE5\x91", L"\uFFFD\uFFFD"},            // cut off
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  }
}

TEST(Utf8, RoundTripsEveryPlane) {
  // Covers encodings of one, two, three and four bytes, up to the last code point.
  const std::wstring text = L"a\u00E9\u547C\U0001F600\U0010FFFF";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(Utf16, CountsUnitsAndPairsSurrogates) {
  EXPECT_EQ(Utf16Length(L"呼叫网管"), 4u);
  EXPECT_EQ(Utf16Length(L"a\U0001F600"), 3u);
  const std::u16string units = WideToUtf16(L"a\U0001F600");
  // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(units, (std::u16string{u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToWide(units), L"a\U0001F600");
  EXPECT_EQ(Utf16ToWide(std::u16string{0xD83D, u'x'}), (std::wstring{static_cast<wchar_t>(0xD83D), L'x'}));
}

}  // namespace
