#include <server/roles/console_sessions.h>

#include <gtest/gtest.h>

namespace {

using merix::ConsoleSessions;

constexpr DWORD kConsoleAddress = 0x0200007F;  // 127.0.0.2
constexpr DWORD kOtherAddress = 0x0400007F;    // 127.0.0.4
constexpr DWORD kStart = 6000000;              // the start of a minute

TEST(ConsoleSessionsTest, AnAddressIsAConsoleOnlyAfterItsLogon) {
  ConsoleSessions consoles;
  consoles.LinkOpened(kConsoleAddress, kStart);
  EXPECT_FALSE(consoles.IsConsole(kConsoleAddress, kStart));
  consoles.LoggedOn(kConsoleAddress, kStart);
  EXPECT_TRUE(consoles.IsConsole(kConsoleAddress, kStart));
  EXPECT_FALSE(consoles.IsConsole(kOtherAddress, kStart));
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
    if (c.linkOpenAtLogon) consoles.LinkOpened(kConsoleAddress, kStart);
    consoles.LoggedOn(kConsoleAddress, kStart);
    if (c.linkOpenAtLogon && c.closedAfter <= c.askedAfter) consoles.LinkClosed(kConsoleAddress);
    if (c.reopenedAfter) consoles.LinkOpened(kConsoleAddress, kStart + c.reopenedAfter);
    EXPECT_EQ(consoles.IsConsole(kConsoleAddress, kStart + c.askedAfter), c.console);
  }
}

TEST(ConsoleSessionsTest, ALapsedConsoleLogsOnAgain) {
  ConsoleSessions consoles;
  consoles.LoggedOn(kConsoleAddress, kStart);
  EXPECT_FALSE(consoles.IsConsole(kConsoleAddress, kStart + 61));
  consoles.LinkOpened(kConsoleAddress, kStart + 62);
  EXPECT_FALSE(consoles.IsConsole(kConsoleAddress, kStart + 62));
  consoles.LoggedOn(kConsoleAddress, kStart + 63);
  EXPECT_TRUE(consoles.IsConsole(kConsoleAddress, kStart + 500));  // its link is open
}

TEST(ConsoleSessionsTest, TenWrongPasswordsBlockTheAddressForTheRestOfTheMinute) {
  ConsoleSessions consoles;
  for (int i = 1; i <= 9; ++i) EXPECT_FALSE(consoles.WrongPassword(kConsoleAddress, kStart + i));
  EXPECT_FALSE(consoles.LogonBlocked(kConsoleAddress, kStart + 10));
  EXPECT_TRUE(consoles.WrongPassword(kConsoleAddress, kStart + 10));  // the tenth says so once
  EXPECT_FALSE(consoles.WrongPassword(kConsoleAddress, kStart + 11));
  EXPECT_TRUE(consoles.LogonBlocked(kConsoleAddress, kStart + 59));
  EXPECT_FALSE(consoles.LogonBlocked(kOtherAddress, kStart + 59));
  EXPECT_FALSE(consoles.LogonBlocked(kConsoleAddress, kStart + 60));
  // Nine in one minute and one in the next do not add up.
  for (int i = 0; i < 9; ++i) consoles.WrongPassword(kOtherAddress, kStart + 120);
  EXPECT_FALSE(consoles.WrongPassword(kOtherAddress, kStart + 180));
  EXPECT_FALSE(consoles.LogonBlocked(kOtherAddress, kStart + 180));
}

TEST(ConsoleSessionsTest, TheCountOfWrongPasswordsStaysBounded) {
  ConsoleSessions consoles;
  for (DWORD ip = 1; ip <= ConsoleSessions::kMostCountedAddresses; ++ip) consoles.WrongPassword(ip, kStart);
  // A further address cannot be counted this minute, so it may not log on: no sweep of
  // addresses buys unlimited tries.
  EXPECT_TRUE(consoles.LogonBlocked(kConsoleAddress, kStart + 1));
  EXPECT_FALSE(consoles.LogonBlocked(1, kStart + 1));
  // The next minute the old counts make room.
  EXPECT_FALSE(consoles.LogonBlocked(kConsoleAddress, kStart + 60));
}

}  // namespace
