#include <server/cloud/console_logon.h>

#include "package_builder.h"
#include "fakes/fake_remote_db.h"

#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <net/testing/log_file.h>
#include <server/db/extrapp_db.h>
#include <server/roles/console_sessions.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using merix::ConsoleLogon;

const DWORD kPeer = Ipv4(127, 0, 0, 2);

class ConsoleLogonTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanesev");
    ASSERT_TRUE(cloudDb.OpenCloudDb());
    logon.Start();
  }
  void TearDown() override { AfxLogClose(&log); }

  static PackageBuilder LogonAt(ConsoleLogon& at, DWORD number, DWORD peer) {
    PackageBuilder request(3335);
    request->WriteU32(number);
    package in = request.Received();
    PackageBuilder reply(3335);
    at.doGetCliPwd(in, *reply, peer);
    return reply;
  }
  PackageBuilder Logon(DWORD number) { return LogonAt(logon, number, kPeer); }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  CafeDatabase cafe{(home / "cafe.db").string()};
  FakeRemoteDb remote{cafe};
  merix::ConsoleSessions consoles;
  merix::ExtrappDb cloudDb;
  ConsoleLogon logon{remote, consoles, cloudDb};
};

TEST_F(ConsoleLogonTest, PasswordTextIsReadAsTheConsoleReadsIt) {
  struct Case {
    const wchar_t* text;
    DWORD number;
  };
  const Case cases[] = {
      {L"12345", 12345},
      {L"  +12345", 12345},
      {L"-1", 0xFFFFFFFF},
      {L"-2147483648", 0x80000000},
      {L"99999999999", 0x7FFFFFFF},
      {L"-99999999999", 0x80000000},
      {L"12ab", 12},
      {L"abc", 0},
      {L"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConsoleLogon::PasswordTextNumber(c.text), c.number) << std::string(c.text, c.text + wcslen(c.text));
}

TEST_F(ConsoleLogonTest, TheStoredNumberLeavesOnlyForTheRightNumber) {
  const wchar_t password[] = L"secret";
  DWORD number = AfxPasswordNumber(0, password, 2 * 6);
  std::wstring stored = L" " + std::to_wstring(static_cast<std::int32_t>(number));
  cafe.SetOption(L"mclipwd", stored);

  PackageBuilder right = Logon(number);
  package read = right.Received();
  ASSERT_TRUE(read.IsStatusOk());
  EXPECT_EQ(read.ReadByte(), 1);
  EXPECT_EQ(ReadText(read), stored);

  PackageBuilder wrong = Logon(number + 1);
  package denied = wrong.Received();
  ASSERT_TRUE(denied.IsStatusOk());
  EXPECT_EQ(denied.ReadByte(), 0);
  EXPECT_EQ(denied.Length(), PACKAGE_HEADER_SIZE + 1);  // nothing of the stored number
}

TEST_F(ConsoleLogonTest, OnlyTheRightNumberMakesTheAddressAConsole) {
  cafe.SetOption(L"mclipwd", L"1234");
  const DWORD now = static_cast<DWORD>(ClockNowSeconds());
  Logon(1235);
  EXPECT_FALSE(consoles.IsConsole(kPeer, now));
  Logon(1234);
  EXPECT_TRUE(consoles.IsConsole(kPeer, now));
  EXPECT_FALSE(consoles.IsConsole(Ipv4(127, 0, 0, 3), now));
}

// What the service's network module is told: the stored consoles at the start, then each address
// whose logon passes for the first time; nothing for a wrong number or an address known already.
TEST_F(ConsoleLogonTest, TheKnownConsolesAreToldAtTheStartAndWhenOneIsNew) {
  cafe.SetOption(L"mclipwd", L"1234");
  Logon(1234);
  std::vector<std::vector<DWORD>> told;
  ConsoleLogon restarted{remote, consoles, cloudDb};
  restarted.Start([&](const std::vector<DWORD>& known) { told.push_back(known); });
  const DWORD other = Ipv4(127, 0, 0, 3);
  LogonAt(restarted, 1235, other);
  LogonAt(restarted, 1234, other);
  LogonAt(restarted, 1234, kPeer);
  LogonAt(restarted, 1234, other);
  EXPECT_EQ(told, (std::vector<std::vector<DWORD>>{{kPeer}, {other, kPeer}}));
}

TEST_F(ConsoleLogonTest, TenWrongNumbersStopAKnownConsolesLogonsForSixtySeconds) {
  cafe.SetOption(L"mclipwd", L"1234");
  // Minutes ago the address logged on: a known console, whose console time is over.
  ClockSetOffset(-180000);
  EXPECT_EQ(Logon(1234).Received().ReadByte(), 1);
  ClockSetOffset(0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Logon(1).Received().ReadByte(), 0);
  EXPECT_EQ(Logon(1234).Received().ReadByte(), 0);
  EXPECT_FALSE(consoles.IsConsole(kPeer, static_cast<DWORD>(ClockNowSeconds())));
  EXPECT_EQ(
      Occurrences(ReadLogFile(home, "tolvanesev"),
                  "10 wrong passwords from 127.0.0.2 in 60 s: its logons wait until the first of them is 60 s old"),
      1);

  ClockAdvance(60000);
  PackageBuilder next = Logon(1234);
  package read = next.Received();
  EXPECT_EQ(read.ReadByte(), 1);
  EXPECT_TRUE(consoles.IsConsole(kPeer, static_cast<DWORD>(ClockNowSeconds())));
  ClockSetOffset(0);
}

TEST_F(ConsoleLogonTest, AnUnreadableNumberIsAFailureNotADenial) {
  struct Case {
    const char* what;
    bool linkDown;
    const wchar_t* stored;  // none: no option row
  };
  const Case cases[] = {
      {"no option row", false, nullptr},
      {"module unreachable", true, L"1"},
      {"value past its reader's bound", false, L"1234567890123456789012345678901234567890123456789012345678901234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remote.down = c.linkDown;
    if (c.stored) cafe.SetOption(L"mclipwd", c.stored);
    PackageBuilder reply = Logon(1);
    package read = reply.Received();
    EXPECT_EQ(read.Status(), 1u);
    EXPECT_EQ(ReadText(read), L"get client password fail.");
  }
}

TEST_F(ConsoleLogonTest, ARequestWithoutNumberIsRefusedByTheReader) {
  cafe.SetOption(L"mclipwd", L"1");
  PackageBuilder request(3335);  // the old form: a bare header
  package in = request.Received();
  PackageBuilder reply(3335);
  EXPECT_THROW(logon.doGetCliPwd(in, *reply, kPeer), std::out_of_range);
  EXPECT_EQ(reply->Length(), PACKAGE_HEADER_SIZE);
}

}  // namespace
