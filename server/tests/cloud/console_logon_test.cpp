#include <server/cloud/console_logon.h>

#include "package_builder.h"
#include "fakes/fake_remote_db.h"

#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

namespace {

using merix::ConsoleLogon;

class ConsoleLogonTest : public testing::Test {
 protected:
  void SetUp() override { log = AfxLogOpen(L"tolvanesev"); }
  void TearDown() override { AfxLogClose(&log); }

  PackageBuilder Logon(DWORD number) {
    PackageBuilder request(3335);
    request->WriteU32(number);
    package in = request.Received();
    PackageBuilder reply(3335);
    logon.doGetCliPwd(in, *reply);
    return reply;
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  CafeDatabase cafe{(home / "cafe.db").string()};
  FakeRemoteDb remote{cafe};
  ConsoleLogon logon{remote};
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
  EXPECT_THROW(logon.doGetCliPwd(in, *reply), std::out_of_range);
  EXPECT_EQ(reply->Length(), PACKAGE_HEADER_SIZE);
}

}  // namespace
