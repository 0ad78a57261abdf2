#include <server/cloud/logon_guard.h>
#include <server/db/extrapp_db.h>

#include "fakes/cafe_database.h"

#include <net/testing/log_file.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using merix::LogonGuard;

const DWORD kDesk = Ipv4(127, 0, 0, 2);
const DWORD kSecondDesk = Ipv4(127, 0, 0, 3);
constexpr DWORD kStart = 6000000;  // the start of a minute

// A new address of a flood: 10.x.y.z, one for each number.
DWORD FloodAddress(DWORD n) {
  return Ipv4(10, static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n));
}

class LogonGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanesev");
    ASSERT_TRUE(db.OpenCloudDb());
    guard->Load();
  }
  void TearDown() override { AfxLogClose(&log); }

  // The address logs on with the right password (it must be let through).
  void LogOn(DWORD ip, DWORD now) {
    const LogonGuard::Check check = guard->Admit(ip, now);
    ASSERT_TRUE(check.allowed);
    guard->Passed(check, ip);
  }
  // What comes of a wrong password from the address.
  enum class Outcome { Refused, Checked, Stops };
  Outcome Wrong(DWORD ip, DWORD now) {
    const LogonGuard::Check check = guard->Admit(ip, now);
    if (!check.allowed) return Outcome::Refused;
    return guard->Failed(check, ip) ? Outcome::Stops : Outcome::Checked;
  }
  // The guard a restarted service makes from the same database.
  void Restart() {
    guard = std::make_unique<LogonGuard>(db);
    guard->Load();
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  merix::ExtrappDb db;
  std::unique_ptr<LogonGuard> guard = std::make_unique<LogonGuard>(db);
};

// Ten wrong passwords just before a clock's minute turns stop the desk's logons until the first of
// them is sixty seconds old: the turn gives it nothing more. The stop is told at most once in sixty
// seconds.
TEST_F(LogonGuardTest, TenWrongPasswordsStopAKnownConsoleUntilTheFirstIsSixtySecondsOld) {
  LogOn(kDesk, kStart - 120);
  LogOn(kSecondDesk, kStart - 120);
  const DWORD first = kStart - 10;
  for (DWORD i = 0; i < 9; ++i) EXPECT_EQ(Wrong(kDesk, first + i), Outcome::Checked);
  EXPECT_EQ(Wrong(kDesk, kStart - 1), Outcome::Stops);
  EXPECT_EQ(Wrong(kDesk, kStart), Outcome::Refused);  // the eleventh, just after the turn
  EXPECT_EQ(Wrong(kDesk, first + 59), Outcome::Refused);
  EXPECT_TRUE(guard->Admit(kSecondDesk, first + 59).allowed);  // each its own
  EXPECT_EQ(Wrong(kDesk, first + 60), Outcome::Checked);       // the first is sixty seconds old: one more
  EXPECT_EQ(Wrong(kDesk, first + 60), Outcome::Refused);
  EXPECT_EQ(Wrong(kDesk, first + 61), Outcome::Checked);
  // Sixty seconds after the stop was told, the ten before it count no more, and the next stop is
  // told again.
  const DWORD later = kStart - 1 + 60;
  for (DWORD i = 0; i < 7; ++i) EXPECT_EQ(Wrong(kDesk, later), Outcome::Checked);
  EXPECT_EQ(Wrong(kDesk, later), Outcome::Stops);
  EXPECT_EQ(Wrong(kDesk, later), Outcome::Refused);
}

// A clock set back starts the count again rather than holding the desk back.
TEST_F(LogonGuardTest, AClockSetBackStartsAKnownConsolesCountAgain) {
  LogOn(kDesk, kStart - 120);
  for (DWORD i = 0; i < 9; ++i) EXPECT_EQ(Wrong(kDesk, kStart), Outcome::Checked);
  EXPECT_EQ(Wrong(kDesk, kStart), Outcome::Stops);
  LogOn(kDesk, kStart - 3600);
}

TEST_F(LogonGuardTest, NewAddressesShareThirtyChecksAMinuteAndNeverHoldBackAKnownConsole) {
  LogOn(kDesk, kStart - 60);
  // One wrong password from each of 65,536 new addresses: thirty are checked, and no table of
  // them fills up to refuse the desk.
  DWORD allowed = 0;
  for (DWORD n = 1; n <= 65536; ++n) {
    const LogonGuard::Check check = guard->Admit(FloodAddress(n), kStart + 1);
    EXPECT_FALSE(check.known);
    if (check.allowed) {
      ++allowed;
      guard->Failed(check, FloodAddress(n));
    }
  }
  EXPECT_EQ(allowed, LogonGuard::kNewAddressChecksPerMinute);
  for (DWORD i = 0; i < 9; ++i) EXPECT_EQ(Wrong(kDesk, kStart + 2), Outcome::Checked);  // the desk's own limit is whole
  LogOn(kDesk, kStart + 2);
  EXPECT_FALSE(guard->Admit(kSecondDesk, kStart + 3).allowed);  // a new address waits sixty seconds
  EXPECT_FALSE(guard->Admit(kSecondDesk, kStart + 60).allowed);
  LogOn(kSecondDesk, kStart + 61);
  EXPECT_TRUE(guard->Admit(kSecondDesk, kStart + 62).known);
}

// The turn of a clock's minute gives new addresses no further checks: any sixty seconds hold at
// most thirty.
TEST_F(LogonGuardTest, NewAddressesGetNoMoreChecksAcrossTheTurnOfAMinute) {
  const DWORD late = kStart / 60 * 60 + 50;  // ten seconds before a minute turns
  for (DWORD n = 1; n <= 20; ++n) EXPECT_TRUE(guard->Admit(FloodAddress(n), late).allowed);
  for (DWORD n = 21; n <= 30; ++n) EXPECT_TRUE(guard->Admit(FloodAddress(n), late + 20).allowed);
  EXPECT_FALSE(guard->Admit(FloodAddress(31), late + 20).allowed);  // the next minute of the clock
  EXPECT_FALSE(guard->Admit(FloodAddress(31), late + 59).allowed);
  for (DWORD n = 31; n <= 50; ++n) EXPECT_TRUE(guard->Admit(FloodAddress(n), late + 60).allowed);
  EXPECT_FALSE(guard->Admit(FloodAddress(51), late + 79).allowed);
  EXPECT_TRUE(guard->Admit(FloodAddress(51), late + 80).allowed);
  EXPECT_TRUE(guard->Admit(FloodAddress(52), late - 3600).allowed);  // a clock set back starts again
}

TEST_F(LogonGuardTest, ChecksUnderWayCountUntilTheirOutcome) {
  LogOn(kDesk, kStart - 60);
  std::vector<LogonGuard::Check> underWay;
  for (DWORD i = 0; i < LogonGuard::kWrongPasswordsPerMinute; ++i) underWay.push_back(guard->Admit(kDesk, kStart));
  EXPECT_FALSE(guard->Admit(kDesk, kStart).allowed);
  guard->Passed(underWay[0], kDesk);     // a right one gives its count back
  guard->Unchecked(underWay[1], kDesk);  // and so does one the stored number could not be read for
  EXPECT_TRUE(guard->Admit(kDesk, kStart).allowed);
  EXPECT_TRUE(guard->Admit(kDesk, kStart).allowed);
  EXPECT_FALSE(guard->Admit(kDesk, kStart).allowed);

  // A new address's check is spent whatever comes of it.
  for (DWORD n = 1; n <= LogonGuard::kNewAddressChecksPerMinute; ++n) {
    const LogonGuard::Check check = guard->Admit(FloodAddress(n), kStart);
    ASSERT_TRUE(check.allowed);
    guard->Unchecked(check, FloodAddress(n));
  }
  EXPECT_FALSE(guard->Admit(FloodAddress(100), kStart).allowed);
}

TEST_F(LogonGuardTest, TheSixteenNewestConsolesAreKnownAcrossARestart) {
  auto address = [](DWORD n) { return Ipv4(127, 0, 1, static_cast<BYTE>(n)); };
  for (DWORD n = 1; n <= 20; ++n) LogOn(address(n), kStart + 60 * n);
  LogOn(address(5), kStart + 60 * 21);   // the oldest kept becomes the newest,
  LogOn(address(21), kStart + 60 * 22);  // so the next one takes the place of 6
  Restart();
  for (DWORD n = 1; n <= 21; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(guard->Admit(address(n), kStart + 60 * 30).known, n == 5 || n >= 7);
  }
}

TEST_F(LogonGuardTest, RefusedChecksAreToldInOneLineOnceTheMinuteIsOver) {
  struct Case {
    const char* what;
    DWORD addresses, checksEach;
    const char* line;
  };
  const Case cases[] = {
      {"a few addresses", 5, 2, "refused 10 password checks from 5 addresses in that minute"},
      {"more than are counted", 2000, 1, "refused 2000 password checks from at least 1024 addresses in that minute"},
  };
  DWORD minute = kStart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    minute += 600;
    for (DWORD n = 1; n <= LogonGuard::kNewAddressChecksPerMinute; ++n) guard->Admit(Ipv4(127, 9, 9, 9), minute);
    for (DWORD n = 1; n <= c.addresses; ++n)
      for (DWORD i = 0; i < c.checksEach; ++i) EXPECT_FALSE(guard->Admit(FloodAddress(n), minute + 1).allowed);
    guard->FlushLog(minute + 59);
    EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), c.line), 0);
    guard->FlushLog(minute + 60);
    guard->FlushLog(minute + 61);
    EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), c.line), 1);
  }
}

}  // namespace
