/*
 * Creates files with chosen ages under a temporary home and checks which of them a cleanup call
 * removes. Files are backdated against the same adjustable clock that the age test moves forward,
 * so ages are exact and no test has to wait for days to pass. The fixture zeroes the clock offset
 * before and after each test, so a shift made in one cannot alter the ages seen by the next.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <merix/paths.h>
#include <merix/testing/temp_home.h>
#include <net/old_files.h>
#include <net/testing/run_within.h>
#include <win/clock.h>
#include <win/sync.h>

namespace {

namespace fs = std::filesystem;

constexpr LONGLONG kDay = 86400;

// A file whose last write lies the given seconds before the clock's now.
void MakeFile(const fs::path& path, LONGLONG ageSeconds) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
  const LONGLONG when = ClockNowSeconds() - ageSeconds;
  // Access and modification time get the same value, in whole seconds.
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class OldFilesTest : public testing::Test {
 protected:
  void SetUp() override { ClockSetOffset(0); }
  void TearDown() override { ClockSetOffset(0); }
  merix_testing::TempHome home;
};

TEST_F(OldFilesTest, DeletesOnlyMatchingFilesOlderThanSevenDays) {
  // The limit is 7 * 86400 = 604800 seconds. Staying five seconds off it on both sides keeps the
  // result stable while real time passes between creating the files and cleaning.
  MakeFile(home / "log/old.log", 7 * kDay + 5);
  MakeFile(home / "log/fresh.log", 7 * kDay - 5);
  MakeFile(home / "log/old.txt", 30 * kDay);
  MakeFile(home / "log/inner/old.log", 30 * kDay);
  // The pattern is lower case and the file is read-only: neither may save it from deletion.
  MakeFile(home / "log/readonly.LOG", 30 * kDay);
  chmod((home / "log/readonly.LOG").c_str(), 0444);
  DeleteOldFiles(AfxGetModulePath(L"log").c_str(), L"*.log");
  EXPECT_FALSE(fs::exists(home / "log/old.log"));
  EXPECT_FALSE(fs::exists(home / "log/readonly.LOG"));
  EXPECT_TRUE(fs::exists(home / "log/fresh.log"));
  EXPECT_TRUE(fs::exists(home / "log/old.txt"));
  EXPECT_TRUE(fs::exists(home / "log/inner/old.log"));
}

TEST_F(OldFilesTest, AgeFollowsTheDrivableClock) {
  MakeFile(home / "log/day.log", kDay);
  DeleteOldFiles(AfxGetModulePath(L"log").c_str(), L"*.log");
  EXPECT_TRUE(fs::exists(home / "log/day.log"));
  // The clock advances in milliseconds, hence the factor 1000. The file was one day old and is now
  // eight. The trailing separator on the next call checks that both spellings of the folder work.
  ClockAdvance(7 * kDay * 1000);
  DeleteOldFiles(AfxGetModulePath(L"log\\").c_str(), L"*.log");
  EXPECT_FALSE(fs::exists(home / "log/day.log"));
}

TEST_F(OldFilesTest, ASignalledStopEventEndsTheWork) {
  MakeFile(home / "log/old.log", 30 * kDay);
  // Manual reset and initially signalled, so it stays signalled however often the cleanup looks at
  // it.
  HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  DeleteOldFiles(AfxGetModulePath(L"log").c_str(), L"*.log", stop);
  CloseHandle(stop);
  EXPECT_TRUE(fs::exists(home / "log/old.log"));
}

TEST_F(OldFilesTest, MissingFolderIsNothingToDo) {
  MakeFile(home / "old.log", 30 * kDay);  // in the program folder, beside the missing one
  // The time limit turns a cleanup that never returns into a test failure.
  loopback::RunWithin(std::chrono::seconds(10), "cleaning a missing folder", [&] {
    DeleteOldFiles(AfxGetModulePath(L"nowhere").c_str(), L"*.log");
    DeleteOldFiles(nullptr, L"*.log");
  });
  EXPECT_FALSE(fs::exists(home / "nowhere"));
  EXPECT_TRUE(fs::exists(home / "old.log"));
}

TEST_F(OldFilesTest, CleansLogAndDumpFoldersWhenTheCounterIsAMultipleOfTwenty) {
  const struct {
    DWORD counter;
    bool cleans;
    DWORD after;
  } cases[] = {{10, false, 10}, {300000, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    MakeFile(home / "log/old.log", 30 * kDay);
    MakeFile(home / "dump/old.dmp", 30 * kDay);
    // A log file in the dump folder must survive, which shows that the two folders are cleaned
    // with different patterns.
    MakeFile(home / "dump/old.log", 30 * kDay);
    // The counter is passed by reference. 300000 is 20 * 15000, so it triggers a cleaning and
    // comes back as 0, while 10 is left as it is.
    DWORD counter = c.counter;
    DeleteOldFilesInDirs(counter);
    EXPECT_EQ(counter, c.after);
    EXPECT_EQ(fs::exists(home / "log/old.log"), !c.cleans);
    EXPECT_EQ(fs::exists(home / "dump/old.dmp"), !c.cleans);
    EXPECT_TRUE(fs::exists(home / "dump/old.log"));
  }
}

}  // namespace
