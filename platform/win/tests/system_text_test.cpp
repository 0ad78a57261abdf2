/*
 * Tests the path of the running program and the system text of an error code, with a roomy buffer
 * and with one that is too small.
 */
#include <win/error.h>
#include <win/system_text.h>

#include <gtest/gtest.h>

#include <string>

TEST(GetModuleFileName, NamesThisProgramAndCutsToTheBuffer) {
  wchar_t path[4096];
  const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  ASSERT_GT(n, 0u);
  // Ties the test to the name of its executable: renaming that breaks this line.
  EXPECT_EQ(std::wstring(path).substr(std::wstring(path).rfind(L'/') + 1), L"win32_tests");
  wchar_t shortPath[5];
  // Five characters hold four and the terminator, which the result leaves out.
  EXPECT_EQ(GetModuleFileNameW(nullptr, shortPath, 5), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(shortPath), std::wstring(path, 4));
}

TEST(FormatMessage, GivesTheSystemTextOfAnErrorWithALineBreak) {
  wchar_t text[256];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 256, nullptr);
  ASSERT_GT(n, 2u);
  EXPECT_EQ(std::wstring(text).substr(n - 2), L"\r\n");
  // Unlike the path, a message that does not fit gives 0. So does a call that names no source for
  // the text.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 3, nullptr), 0u);
  EXPECT_EQ(FormatMessageW(0, nullptr, ERROR_ACCESS_DENIED, 0, text, 256, nullptr), 0u);
}
