#include <server/roles/console_sessions.h>

#include <gtest/gtest.h>

namespace {

using merix::ConsoleSessions;

constexpr DWORD kConsole = 0x0200007F;  // 127.0.0.2
constexpr DWORD kOther = 0x0400007F;    // 127.0.0.4
constexpr DWORD kStart = 6000000;       // the start of a minute

TEST(ConsoleSessionsTest, AnAddressIsAConsoleOnlyAfterItsLogon) {
  ConsoleSessions consoles;
  consoles.LinkOpened(kConsole, kStart);
  EXPECT_FALSE(consoles.IsConsole(kConsole, kStart));
  consoles.LoggedOn(kConsole, kStart);
  EXPECT_TRUE(consoles.IsConsole(kConsole, kStart));
  EXPECT_FALSE(consoles.IsConsole(kOther, kStart));
}

TEST(ConsoleSessionsTest, TheConsoleLastsWhileALinkIsOpenOrSixtySecondsAfterItsLogon) {
  struct Case {
    const char* what;
    bool linkOpenAtLogon;
    DWORD closedAfter;    // seconds after the logon the link closes (when open)
    DWORD reopenedAfter;  // seconds after the logon a new link opens; 0: none
    DWORD askedAfter;
    bool console;
  };
  const Case cases[] = {
      {"no link, within the minute", false, 0, 0, 59, true},
      {"no link, the minute over", false, 0, 0, 60, false},
      {"a link open all along", true, 1000, 0, 999, true},
      {"the link closed after the minute", true, 100, 0, 100, false},
      {"the link closed within the minute", true, 30, 0, 59, true},
      {"closed within, asked after the minute", true, 30, 0, 60, false},
      {"a new link within the minute keeps it", true, 30, 50, 500, true},
      {"a new link after the lapse does not revive it", true, 30, 70, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleSessions consoles;
    if (c.linkOpenAtLogon) consoles.LinkOpened(kConsole, kStart);
    consoles.LoggedOn(kConsole, kStart);
    if (c.linkOpenAtLogon && c.closedAfter <= c.askedAfter) consoles.LinkClosed(kConsole);
    if (c.reopenedAfter) consoles.LinkOpened(kConsole, kStart + c.reopenedAfter);
    EXPECT_EQ(consoles.IsConsole(kConsole, kStart + c.askedAfter), c.console);
  }
}

TEST(ConsoleSessionsTest, ALapsedConsoleLogsOnAgain) {
  ConsoleSessions consoles;
  consoles.LoggedOn(kConsole, kStart);
  EXPECT_FALSE(consoles.IsConsole(kConsole, kStart + 61));
  consoles.LinkOpened(kConsole, kStart + 62);
  EXPECT_FALSE(consoles.IsConsole(kConsole, kStart + 62));
  consoles.LoggedOn(kConsole, kStart + 63);
  EXPECT_TRUE(consoles.IsConsole(kConsole, kStart + 500));  // its link is open
}

TEST(ConsoleSessionsTest, TenWrongPasswordsBlockTheAddressForTheRestOfTheMinute) {
  ConsoleSessions consoles;
  for (int i = 1; i <= 9; ++i) EXPECT_FALSE(consoles.WrongPassword(kConsole, kStart + i));
  EXPECT_FALSE(consoles.LogonBlocked(kConsole, kStart + 10));
  EXPECT_TRUE(consoles.WrongPassword(kConsole, kStart + 10));  // the tenth says so once
  EXPECT_FALSE(consoles.WrongPassword(kConsole, kStart + 11));
  EXPECT_TRUE(consoles.LogonBlocked(kConsole, kStart + 59));
  EXPECT_FALSE(consoles.LogonBlocked(kOther, kStart + 59));
  EXPECT_FALSE(consoles.LogonBlocked(kConsole, kStart + 60));
  // Nine in one minute and one in the next do not add up.
  for (int i = 0; i < 9; ++i) consoles.WrongPassword(kOther, kStart + 120);
  EXPECT_FALSE(consoles.WrongPassword(kOther, kStart + 180));
  EXPECT_FALSE(consoles.LogonBlocked(kOther, kStart + 180));
}

TEST(ConsoleSessionsTest, TheCountOfWrongPasswordsStaysBounded) {
  ConsoleSessions consoles;
  for (DWORD ip = 1; ip <= ConsoleSessions::kMostCountedAddresses; ++ip) consoles.WrongPassword(ip, kStart);
  // A further address cannot be counted this minute, so it may not log on: no sweep of
  // addresses buys unlimited tries.
  EXPECT_TRUE(consoles.LogonBlocked(kConsole, kStart + 1));
  EXPECT_FALSE(consoles.LogonBlocked(1, kStart + 1));
  // The next minute the old counts make room.
  EXPECT_FALSE(consoles.LogonBlocked(kConsole, kStart + 60));
}

}  // namespace
