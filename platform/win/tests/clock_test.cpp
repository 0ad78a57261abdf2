/*
 * Tests an adjustable clock whose offset in milliseconds shifts the tick counts and the wall
 * clock, and which can follow a file named by an environment variable. It also checks conversions
 * between Unix time, local time and FILETIME. Offset and environment belong to the whole process,
 * so the fixture puts both back after a test. Real time runs on between two reads, which is why
 * most live readings are compared with ranges.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <win/clock.h>

namespace {

class ClockTest : public testing::Test {
 protected:
  void TearDown() override {
    // Runs after a failed test too, so a leftover file name or offset cannot upset the next one.
    unsetenv("TOLVANE_CLOCK_FILE");
    ClockSetOffset(0);
  }
};

TEST_F(ClockTest, OffsetMovesTicksAndWallClockTogether) {
  const ULONGLONG tick = GetTickCount64();
  const LONGLONG wall = ClockNowSeconds();
  // One hour. The tick bound leaves a second of slack; the wall clock counts whole seconds, so
  // crossing a second boundary may show 3601.
  ClockAdvance(3600 * 1000);
  EXPECT_GE(GetTickCount64() - tick, 3600u * 1000);
  EXPECT_LT(GetTickCount64() - tick, 3601u * 1000);
  EXPECT_GE(ClockNowSeconds() - wall, 3600);
  EXPECT_LT(ClockNowSeconds() - wall, 3602);
  EXPECT_EQ(ClockGetOffset(), 3600 * 1000);
}

TEST_F(ClockTest, TickCountIsThe32BitFormAndWraps) {
  ClockSetOffset(0);
  // With a base of 5000000 the offset becomes 4289957296 and the count reads 4294957296, 10000
  // short of the wrap. The remainder keeps this right when the base is already past 32 bits.
  const ULONGLONG base = GetTickCount64();
  // Move to 10 s before the 32-bit counter wraps: the real clock runs on meanwhile, and a busy
  // machine may stall the test for a while between two reads.
  ClockSetOffset(static_cast<LONGLONG>(0x100000000ULL - (base % 0x100000000ULL)) - 10000);
  const DWORD before = GetTickCount();
  EXPECT_GT(before, 0xFFFFFFFFu - 10000u);
  // Crosses the wrap: from 10 s before it to about 10 s after, so the new count is near 10000.
  ClockAdvance(20000);
  const DWORD after = GetTickCount();
  EXPECT_LT(after, 20000u);
  EXPECT_GE(static_cast<DWORD>(after - before), 20000u);  // unsigned differences survive the wrap
  // One clock read twice: the narrow form is the wide one's low half, a moment later.
  const ULONGLONG wide = GetTickCount64();
  const DWORD narrow = GetTickCount();
  EXPECT_LT(static_cast<DWORD>(narrow - static_cast<DWORD>(wide)), 1000u);
}

TEST_F(ClockTest, ClockFileReplacesTheOffsetWhenItChanges) {
  const auto path = std::filesystem::temp_directory_path() / ("tolvane-clock-" + std::to_string(getpid()));
  // The temporary stream closes at the end of the statement, so the number is in the file before
  // the clock looks.
  std::ofstream(path) << 5000;
  setenv("TOLVANE_CLOCK_FILE", path.c_str(), 1);
  EXPECT_EQ(ClockGetOffset(), 5000);
  // An in-process change holds until the file changes again.
  ClockSetOffset(1);
  EXPECT_EQ(ClockGetOffset(), 1);
  // Minus one day: the file may also set the clock back.
  std::ofstream(path) << -86400000;
  EXPECT_EQ(ClockGetOffset(), -86400000);
  std::filesystem::remove(path);
}

TEST_F(ClockTest, TheClockFollowsTheFileTheEnvironmentNamesNow) {
  const auto folder = std::filesystem::temp_directory_path();
  const auto first = folder / ("tolvane-clock-a-" + std::to_string(getpid()));
  const auto second = folder / ("tolvane-clock-b-" + std::to_string(getpid()));
  std::ofstream(first) << 5000;
  std::ofstream(second) << 7000;
  EXPECT_FALSE(ClockFollowsFile());
  setenv("TOLVANE_CLOCK_FILE", first.c_str(), 1);
  EXPECT_EQ(ClockGetOffset(), 5000);
  setenv("TOLVANE_CLOCK_FILE", second.c_str(), 1);
  EXPECT_EQ(ClockGetOffset(), 7000);
  // The first file has not changed since it was read, so the change of name alone must bring 5000
  // back.
  setenv("TOLVANE_CLOCK_FILE", first.c_str(), 1);
  EXPECT_EQ(ClockGetOffset(), 5000);
  unsetenv("TOLVANE_CLOCK_FILE");
  EXPECT_FALSE(ClockFollowsFile());
  std::filesystem::remove(first);
  std::filesystem::remove(second);
}

TEST_F(ClockTest, LocalTimeConvertsBothWays) {
  // The C library takes up the new zone at tzset. Shanghai is eight hours ahead of UTC, so
  // 22:13:20 on the 14th becomes 06:13:20 on the 15th, a Wednesday, which is day 3 counted from
  // Sunday as 0.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  SYSTEMTIME local{};
  ClockSecondsToLocal(1700000000, &local);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(local.wYear, 2023);
  EXPECT_EQ(local.wMonth, 11);
  EXPECT_EQ(local.wDay, 15);
  EXPECT_EQ(local.wHour, 6);
  EXPECT_EQ(local.wMinute, 13);
  EXPECT_EQ(local.wSecond, 20);
  EXPECT_EQ(local.wDayOfWeek, 3);
  EXPECT_EQ(ClockLocalToSeconds(local), 1700000000);
  unsetenv("TZ");
  tzset();
}

TEST_F(ClockTest, FileTimeAndUnixMillisecondsAgree) {
  const FILETIME ft = UnixMillisecondsToFileTime(1700000000123);
  EXPECT_EQ(FileTimeToUnixMilliseconds(ft), 1700000000123);
  // FILETIME counts 100 ns steps from 1601, so Unix time zero is a large number; its two halves
  // are joined for the comparison.
  const FILETIME epoch = UnixMillisecondsToFileTime(0);
  EXPECT_EQ((static_cast<ULONGLONG>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ULL);
  ClockSetOffset(0);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  EXPECT_NEAR(static_cast<double>(FileTimeToUnixMilliseconds(now)), static_cast<double>(ClockNowMilliseconds()), 1000);
}

}  // namespace
