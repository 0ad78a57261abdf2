/*
 * Checks how long an address counts as a console, using times passed in as numbers, so nothing
 * waits on a real clock. The cases cover logon, the grace time with and without a link, and a new
 * logon after a lapse.
 */
#include <server/roles/console_sessions.h>

#include <gtest/gtest.h>

namespace {

using merix::ConsoleSessions;

// The first octet is in the lowest byte, as an IPv4 address in network order reads on a
// little-endian machine.
constexpr DWORD kConsoleAddress = 0x0200007F;  // 127.0.0.2
constexpr DWORD kOtherAddress = 0x0400007F;    // 127.0.0.4
constexpr DWORD kStart = 6000000;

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
    // LinkClosed takes no time, so closedAfter just decides whether the close comes before the
    // question. With 1000 against 999 the link stays open.
    if (c.linkOpenAtLogon && c.closedAfter <= c.askedAfter) consoles.LinkClosed(kConsoleAddress);
    // For the reopening at 70, LinkOpened itself finds no link and 70 >= 60, and drops the console
    // before counting the new link. At 50 the console still stands and the link then carries it to
    // 500.
    if (c.reopenedAfter) consoles.LinkOpened(kConsoleAddress, kStart + c.reopenedAfter);
    EXPECT_EQ(consoles.IsConsole(kConsoleAddress, kStart + c.askedAfter), c.console);
  }
}

TEST(ConsoleSessionsTest, ALapsedConsoleLogsOnAgain) {
  ConsoleSessions consoles;
  consoles.LoggedOn(kConsoleAddress, kStart);
  EXPECT_FALSE(consoles.IsConsole(kConsoleAddress, kStart + 61));
  consoles.LinkOpened(kConsoleAddress, kStart + 62);
  // The new link alone must not bring the console back; it takes the logon below.
  EXPECT_FALSE(consoles.IsConsole(kConsoleAddress, kStart + 62));
  consoles.LoggedOn(kConsoleAddress, kStart + 63);
  // That is 437 seconds after the second logon, far beyond the grace time.
  EXPECT_TRUE(consoles.IsConsole(kConsoleAddress, kStart + 500));  // its link is open
}

}  // namespace
