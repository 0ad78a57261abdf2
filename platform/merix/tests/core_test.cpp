/*
 * Exercises the library's basics: program paths, folders, logs, text conversion, checksums and
 * language lookup. Most tests make a TempHome first, then build paths below it and read the
 * resulting files directly. The log tests also drive a process-wide clock, which they set back to
 * offset 0, and set environment variables around opening a log, so they depend on that order of
 * calls.
 */
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <merix/config.h>
#include <merix/lang.h>
#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/paths.h>
#include <merix/testing/temp_home.h>
#include <merix/text.h>
#include <win/clock.h>

namespace {

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed count
// or comparison.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ModulePath, IsTheProgramFolderWithSeparatorAndSuffix) {
  merix_testing::TempHome home;
  wchar_t out[260];
  const std::wstring folder = std::wstring(home.path().begin(), home.path().end()) + L"/";
  EXPECT_EQ(std::wstring(AfxGetModulePath(out, 260, nullptr)), folder);
  EXPECT_EQ(std::wstring(AfxGetModulePath(out, 260, L"config\\voice.db")), folder + L"config/voice.db");
  wchar_t small[4];
  // A short buffer gets a cut path: three characters and the terminator.
  EXPECT_EQ(std::wstring(AfxGetModulePath(small, 4, nullptr)).size(), 3u);
}

TEST(ModulePath, WithoutHomeIsTheExecutablesFolder) {
  // No TempHome here, on purpose: the path must then come from where the test program itself lies.
  const std::wstring path = AfxGetModulePath();
  EXPECT_EQ(path.back(), L'/');
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path) / "merix_tests"));
}

TEST(CreateFolder, MakesMissingParents) {
  merix_testing::TempHome home;
  EXPECT_TRUE(AfxCreateFolder(AfxGetModulePath(L"a\\b\\c").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(home / "a/b/c"));
  // A folder that already exists counts as success.
  EXPECT_TRUE(AfxCreateFolder(AfxGetModulePath(L"a\\b\\c").c_str()));
  EXPECT_FALSE(AfxCreateFolder(L""));
}

TEST(Log, WritesOneDatedLinePerWrite) {
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"tolvanesev");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(AfxGetProgramLog(), log);
  AfxLogWrite(log, L"CCloudSev::StartManager->m_pINetModule->Start ok!(ip=%s,port=%d)", L"10.0.0.1", 6998);
  // %S takes narrow text where %s takes wide. The newline inside the text becomes a space and the
  // one at its end is dropped, which keeps one write to one line.
  AfxLogWrite(log, L"json=%S|two\nlines\n", "{\"a\":1}");
  // Closing goes through the handle's address to set it to null, and the program log is cleared
  // with it.
  AfxLogClose(&log);
  EXPECT_EQ(log, nullptr);
  EXPECT_EQ(AfxGetProgramLog(), nullptr);
  AfxLogWrite(log, L"nothing");  // a closed log writes nothing and does not crash

  const std::string text = ReadFile(home / "log/tolvanesev.log");
  // The dot does not match a newline, so each match is a single line and the group holds its text
  // after the time stamp.
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)\n)");
  std::vector<std::string> bodies;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) bodies.push_back((*it)[1]);
  ASSERT_EQ(bodies.size(), 2u) << text;
  EXPECT_EQ(bodies[0], "CCloudSev::StartManager->m_pINetModule->Start ok!(ip=10.0.0.1,port=6998)");
  EXPECT_EQ(bodies[1], "json={\"a\":1}|two lines");
}

TEST(Log, UsesTheDrivableClock) {
  merix_testing::TempHome home;
  setenv("TZ", "UTC", 1);
  tzset();
  ClockSetOffset(0);
  // The offset was just set to 0, so subtracting the present time cancels it out: the clock lands
  // on 1700000000000 ms plus 3650 days, whatever day the test runs.
  ClockSetOffset(86400000LL * 365 * 10 - ClockNowMilliseconds() + 1700000000000LL);  // some 2033 day
  SYSTEMTIME now;
  GetLocalTime(&now);
  HANDLE log = AfxLogOpen(L"clock");
  AfxLogWrite(log, L"x");
  AfxLogClose(&log);
  ClockSetOffset(0);
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(ReadFile(home / "log/clock.log").substr(0, 4), std::to_string(now.wYear));
}

TEST(Log, LinesFromManyThreadsStayWhole) {
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"busy");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([log, t] {
      // A text of its own per line: repeated lines would be counted instead of written.
      for (int i = 0; i < 200; ++i)
        AfxLogWrite(log, L"thread %s line %s", std::to_wstring(t * 1000 + i).c_str(), std::wstring(100, L'x').c_str());
    });
  for (auto& t : threads) t.join();
  AfxLogClose(&log);
  std::ifstream in(home / "log/busy.log");
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    ASSERT_EQ(line.substr(line.size() - 100), std::string(100, 'x'));
  // Four threads write 200 lines each; the 100 x's closing each line would be broken up if two
  // writes mixed.
  EXPECT_EQ(lines, 800);
}

// Counts occurrences that don't overlap, so a part found twice in one line counts twice. The part
// must not be empty, since the search moves on by its length.
int LinesWith(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Moves back as well as forward: at 15:20 it advances by -3 hours, to 12:20. Callers set the
// offset back to 0 themselves.
void MoveClockToMidDay() {
  ClockSetOffset(0);
  SYSTEMTIME local;
  GetLocalTime(&local);
  ClockAdvance((12 - local.wHour) * 3600000LL);
}

// A peer that makes the same line come again and again: the first ten of a minute are written,
// the rest counted and told once the minute is over; another peer's line is a line of its own.
TEST(Log, RepeatedLinesAreCountedAndToldOnceAMinute) {
  merix_testing::TempHome home;
  ClockSetOffset(0);
  HANDLE log = AfxLogOpen(L"repeats");
  // The lengths differ from line to line, yet the lines count as the same; the address given as
  // text is what tells them apart.
  for (int i = 0; i < 25; ++i) AfxLogWrite(log, L"drop datagram from %S(len=%d)", "10.0.0.9", 100 + i);
  AfxLogWrite(log, L"drop datagram from %S(len=%d)", "10.0.0.8", 7);
  const std::string during = ReadFile(home / "log/repeats.log");
  EXPECT_EQ(LinesWith(during, "drop datagram from 10.0.0.9"), 10) << during;
  EXPECT_EQ(LinesWith(during, "from 10.0.0.8(len=7)"), 1) << during;
  ClockAdvance(61000);
  AfxLogWrite(log, L"later");
  AfxLogWrite(log, L"drop datagram from %S(len=%d)", "10.0.0.9", 1);  // a new minute writes again
  AfxLogClose(&log);
  ClockSetOffset(0);
  const std::string text = ReadFile(home / "log/repeats.log");
  // 25 lines less the 10 written leave 15, and the last of them had i = 24, hence len=124.
  EXPECT_EQ(LinesWith(text, "(15 more within a minute, the last:) drop datagram from 10.0.0.9(len=124)"), 1) << text;
  EXPECT_EQ(LinesWith(text, "more within a minute"), 1) << text;
  EXPECT_EQ(LinesWith(text, "drop datagram from 10.0.0.9(len=1)\n"), 1) << text;
}

// What one log takes in a day is bounded; one line says the rest is dropped, and the next day
// starts by saying how many were.
TEST(Log, ADaysLinesStopAtTheDaysBytes) {
  merix_testing::TempHome home;
  MoveClockToMidDay();  // the lines below stay in one day
  // The limit only has to be set while the log is opened; it is unset right after so that logs
  // opened later don't take it.
  setenv("TOLVANE_LOG_DAY_BYTES", "2000", 1);
  HANDLE log = AfxLogOpen(L"bounded");
  unsetenv("TOLVANE_LOG_DAY_BYTES");
  // With its stamp and newline a line takes 45 or 46 bytes, so a hundred need about 4590 and the
  // limit is reached near the 43rd.
  for (int i = 0; i < 100; ++i) AfxLogWrite(log, L"line %s of a busy day", std::to_wstring(i).c_str());
  const std::string day = ReadFile(home / "log/bounded.log");
  const std::string note = "the day's 2000 bytes of lines are written, its later ones are dropped";
  EXPECT_EQ(LinesWith(day, note), 1) << day;
  // The difference is the position of the note, that is, the bytes written before it.
  EXPECT_LE(day.size() - day.substr(day.find(note)).size(), 2000u);
  const int written = LinesWith(day, "of a busy day");
  EXPECT_GT(written, 10);
  ClockAdvance(86400000LL);
  AfxLogWrite(log, L"next day");
  AfxLogClose(&log);
  ClockSetOffset(0);
  const std::string text = ReadFile(home / "log/bounded.log");
  // The next day's first write reports the lines left out, which together with those written must
  // make 100.
  EXPECT_EQ(LinesWith(text, "log: " + std::to_string(100 - written) + " lines of "), 1) << text;
  EXPECT_EQ(LinesWith(text, "next day"), 1) << text;
}

// Peers' noise has a day's budget of its own: once a flood of it is spent, the lines that matter
// are still written.
TEST(Log, NoiseSpentLeavesTheLinesThatMatter) {
  merix_testing::TempHome home;
  MoveClockToMidDay();  // the lines below stay in one day
  setenv("TOLVANE_LOG_NOISE_DAY_BYTES", "2000", 1);
  HANDLE log = AfxLogOpen(L"noisy");
  unsetenv("TOLVANE_LOG_NOISE_DAY_BYTES");
  // The number is passed as text to make each line distinct; otherwise counting repeats would hold
  // the lines back before the budget did. At 43 to 45 bytes a line, 2000 bytes hold about 45, well
  // below the 60 allowed.
  for (int i = 0; i < 200; ++i) AfxLogNoise(log, L"bad package from %s", std::to_wstring(i).c_str());
  AfxLogWrite(log, L"evasion of %s began", L"A03");
  AfxLogClose(&log);
  ClockSetOffset(0);
  const std::string text = ReadFile(home / "log/noisy.log");
  EXPECT_EQ(LinesWith(text, "the day's 2000 bytes of noise lines are written, its later ones are dropped"), 1) << text;
  EXPECT_LT(LinesWith(text, "bad package from"), 60) << text;
  EXPECT_EQ(LinesWith(text, "evasion of A03 began"), 1) << text;
}

TEST(Log, RefusesNamesThatLeaveTheLogFolder) {
  merix_testing::TempHome home;
  EXPECT_EQ(AfxLogOpen(L"../x"), nullptr);
  EXPECT_EQ(AfxLogOpen(L""), nullptr);
}

TEST(Text, IpToTextReadsNetworkByteOrder) {
  wchar_t out[20];
  const BYTE bytes[4] = {192, 168, 1, 20};
  DWORD ip;
  // Copying the bytes puts the first octet at the lowest address, which is network order on any
  // host.
  std::memcpy(&ip, bytes, 4);
  EXPECT_EQ(std::wstring(AfxIpToText(ip, out, 20)), L"192.168.1.20");
  EXPECT_EQ(std::wstring(AfxIpToText(0xFFFFFFFF, out, 20)), L"255.255.255.255");
}

TEST(Text, Utf8ConversionsConvertWholeTextsOrReportTheSizeNeeded) {
  wchar_t wide[8];
  int size = 8;
  EXPECT_EQ(AfxUtf8ToWide("\xE7\xBD\x91\xE7\xAE\xA1", wide, &size), wide);
  // The size goes in as the buffer's capacity and comes out as the length without the terminator.
  EXPECT_EQ(size, 2);
  EXPECT_EQ(std::wstring(wide), L"网管");
  char narrow[4];
  size = 4;
  EXPECT_EQ(AfxWideToUtf8(L"网管", narrow, &size), nullptr);
  // On failure the size is what the buffer needs: two characters of three bytes each, plus the
  // terminator.
  EXPECT_EQ(size, 7);
}

TEST(Numbers, PasswordNumberIsCrc32) {
  // The standard CRC-32 check value for these nine digits.
  EXPECT_EQ(AfxPasswordNumber(0, "123456789", 9), 0xCBF43926u);
  const char16_t pwd[] = u"admin";
  EXPECT_EQ(AfxPasswordNumber(0, pwd, 10), AfxPasswordNumber(0, pwd, 10));
  // The length is in bytes: 10 covers the five UTF-16 units of "admin", 8 only the first four.
  EXPECT_NE(AfxPasswordNumber(0, pwd, 10), AfxPasswordNumber(0, pwd, 8));
  EXPECT_EQ(AfxPasswordNumber(0, nullptr, 0), 0u);
}

TEST(Numbers, FileValueFollowsTheContent) {
  merix_testing::TempHome home;
  std::ofstream(home / "a.bin") << "123456789";
  EXPECT_EQ(AfxGetFileValue(AfxGetModulePath(L"a.bin").c_str()), 0xCBF43926u);
  EXPECT_EQ(AfxGetFileValue(AfxGetModulePath(L"missing.bin").c_str()), 0u);
  wchar_t version[1024];
  // Even a plain data file gets some version text; only a missing file gives an empty one.
  EXPECT_NE(std::wstring(AfxGetFileVersion(AfxGetModulePath(L"a.bin").c_str(), version)), L"");
  EXPECT_EQ(std::wstring(AfxGetFileVersion(AfxGetModulePath(L"missing.bin").c_str(), version)), L"");
}

TEST(Lang, LooksUpTheConfiguredLanguageElseTheDefault) {
  merix_testing::TempHome home;
  std::filesystem::create_directories(home / "language");
  std::ofstream(home / "language/chs.ini") << "[IDS_TOLVANEHUB]\nIDS_TOLVANEHUB_SVRDESCRIPTION=主服务\n";
  std::ofstream(home / "language/trk.ini") << "[IDS_TOLVANEHUB]\nIDS_TOLVANEHUB_SVRDESCRIPTION=Ana hizmet\n";
  wchar_t out[260];
  const auto lookup = [&](const wchar_t* key) {
    return std::wstring(AfxGetLangString(L"IDS_TOLVANEHUB", key, out, 260, L"Orvessa主服务"));
  };
  // Nothing is configured yet, so this answer shows that chs is the language used by default.
  EXPECT_EQ(lookup(L"IDS_TOLVANEHUB_SVRDESCRIPTION"), L"主服务");
  EXPECT_EQ(lookup(L"OTHER"), L"Orvessa主服务");
  AfxSetConfigString(L"config", L"language", L"trk");
  EXPECT_EQ(lookup(L"IDS_TOLVANEHUB_SVRDESCRIPTION"), L"Ana hizmet");
  AfxSetConfigString(L"config", L"language", L"xx");
  // A language without a file falls back to the caller's default text, not to chs. Each change of
  // the setting takes effect at the next lookup.
  EXPECT_EQ(lookup(L"IDS_TOLVANEHUB_SVRDESCRIPTION"), L"Orvessa主服务");
}

}  // namespace
