/*
 * Drives a PeerGate without any network: addresses go in as plain numbers, and the tests look at
 * the answer of Admits and at the lines left in the log file. BindRole ties a role to an address
 * setting, stored beforehand, while the console role follows the logons and links in the
 * ConsoleSessions object that the fixture hands to the gate. Minutes pass by moving the clock's
 * offset, not by waiting.
 */
#include <server/roles/peer_gate.h>

#include <net/testing/log_file.h>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

using merix::PeerGate;
using merix::PeerRole;

class PeerGateTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanesev");
    // At the start of a minute, so that the refusals of a case fall into one.
    ClockSetOffset(0);
    // The offset is in milliseconds and counts from the unshifted clock, hence the reset just
    // before. At second 45 it is (60 - 45) * 1000 = 15000; at second 0 it is a full 60000.
    ClockSetOffset((60 - ClockNowSeconds() % 60) * 1000);
  }
  void TearDown() override {
    AfxLogClose(&log);
    ClockSetOffset(0);
  }
  DWORD Now() { return static_cast<DWORD>(ClockNowSeconds()); }
  std::string Log() { return ReadLogFile(home, "tolvanesev"); }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  merix::ConsoleSessions consoles;
};

const DWORD kConsole = inet_addr("127.0.0.2");
const DWORD kAgent = inet_addr("127.0.0.9");
const DWORD kStranger = inet_addr("127.0.0.4");

TEST_F(PeerGateTest, EachRoleAdmitsItsOwnPeersAlone) {
  AfxSetConfigString(L"config", L"agentip", L"127.0.0.9");
  AfxSetConfigString(L"config", L"voiceendip", L"");
  PeerGate gate(L"CTestSev", consoles);
  gate.BindRole(PeerRole::BillingAgent, L"agentip");
  gate.BindRole(PeerRole::VoiceEnd, L"voiceendip");
  // The logon comes after the gate was built and must still count, so the gate has to look at the
  // shared sessions, not at a copy.
  consoles.LoggedOn(kConsole, Now());

  struct Case {
    PeerRole role;
    DWORD peer;
    bool admitted;
  };
  // The console's address gains no other bound role: it is refused as the billing agent, just as
  // the agent is refused as the console.
  const Case cases[] = {
      {PeerRole::Anyone, kStranger, true},       {PeerRole::Updater, kStranger, true},
      {PeerRole::Seat, kStranger, true},         {PeerRole::SeatLockAgent, kStranger, true},
      {PeerRole::BillingAgent, kAgent, true},    {PeerRole::BillingAgent, kStranger, false},
      {PeerRole::BillingAgent, kConsole, false}, {PeerRole::VoiceEnd, kStranger, true},
      {PeerRole::Console, kConsole, true},       {PeerRole::Console, kStranger, false},
      {PeerRole::Console, kAgent, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gate.Admits(c.peer, 0x1234, c.role), c.admitted) << merix::RoleName(c.role) << " " << c.peer;
  // An empty setting leaves the role open, and the log says so once.
  EXPECT_EQ(Occurrences(Log(),
                        "CTestSev::StartManager->\"voiceendip\" is empty: the voice end role is open to any "
                        "address"),
            1);
  EXPECT_EQ(Occurrences(Log(), "agentip\" is empty"), 0);
}

TEST_F(PeerGateTest, ASettingThatIsNoAddressGivesTheRoleToNobody) {
  AfxSetConfigString(L"config", L"voiceendip", L"voice-pc");
  PeerGate gate(L"CTestSev", consoles);
  gate.BindRole(PeerRole::VoiceEnd, L"voiceendip");
  EXPECT_FALSE(gate.Admits(kStranger, 0xA010, PeerRole::VoiceEnd));
  // inet_addr gives this address the same value as text it cannot parse, so a gate that merely
  // compared the peer with the parsed setting would admit it.
  EXPECT_FALSE(gate.Admits(inet_addr("255.255.255.255"), 0xA010, PeerRole::VoiceEnd));
  EXPECT_NE(Log().find("\"voiceendip\"=voice-pc is not an address: nobody holds the voice end role"),
            std::string::npos);
}

TEST_F(PeerGateTest, RefusalsAreLoggedOncePerAddressAndMinuteWithTheRestCounted) {
  PeerGate gate(L"CTestSev", consoles);
  // Commands 0xD01 to 0xD05 come from one address: the first gets a line, the other four are only
  // counted. Nobody has logged on, so the console role refuses them all.
  for (int i = 0; i < 5; ++i) gate.Admits(kStranger, 0xD01 + i, PeerRole::Console);
  gate.Admits(kAgent, 0xA023, PeerRole::Console);
  gate.FlushLog();  // the minute is not over: nothing more
  std::string log = Log();
  EXPECT_EQ(Occurrences(log, "CTestSev::OnReceive->refused command 0xD01 from 127.0.0.4: only the console may send it"),
            1);
  // The summary line would also contain this text, so a count of one rules out both a second
  // refusal line and an early summary.
  EXPECT_EQ(Occurrences(log, "from 127.0.0.4"), 1);
  EXPECT_EQ(Occurrences(log, "refused command 0xA023 from 127.0.0.9"), 1);
  EXPECT_EQ(Occurrences(log, "more commands"), 0);

  ClockAdvance(60000);
  gate.FlushLog();
  // The second flush finds the count already written and must not repeat it.
  gate.FlushLog();
  log = Log();
  EXPECT_EQ(Occurrences(log, "CTestSev::OnReceive->refused 4 more commands from 127.0.0.4 in that minute"), 1);
  EXPECT_EQ(Occurrences(log, "more commands from 127.0.0.9"), 0);  // it had only its first

  // A new minute starts with a line of its own.
  gate.Admits(kStranger, 0xD09, PeerRole::Console);
  EXPECT_EQ(Occurrences(Log(), "refused command 0xD09 from 127.0.0.4"), 1);
}

TEST_F(PeerGateTest, TheRefusalLogStaysBoundedUnderASweepOfAddresses) {
  PeerGate gate(L"CTestSev", consoles);
  // The addresses up to the bound get a line each; the 100 beyond it share a single count, which
  // the flush writes after the minute.
  const DWORD many = merix::RefusalLog::kMostAddresses + 100;
  for (DWORD i = 0; i < many; ++i) gate.Admits(0x0A000000 + i, 0xD01, PeerRole::Console);
  EXPECT_EQ(Occurrences(Log(), "refused command 0xD01"), static_cast<int>(merix::RefusalLog::kMostAddresses));
  ClockAdvance(60000);
  gate.FlushLog();
  EXPECT_EQ(Occurrences(Log(), "refused 100 commands from further addresses in that minute"), 1);
}

TEST_F(PeerGateTest, ConnectionsCountAsLinksOfTheConsoleUntilTheyClose) {
  // Reports every connection as coming from the console's address. It is declared outside the
  // inner block so that it outlives the gate.
  struct Module : merix::INetModule {
    void Release() override {}
    int Start(WORD, DWORD) override { return 0; }
    void Stop() override {}
    void SetCallback(merix::INetCallback*) override {}
    bool GetConnInfo(SOCKET connection, SOCKET* socket, DWORD* ipv4) override {
      *socket = connection;
      *ipv4 = kConsole;
      return true;
    }
    bool Send(SOCKET, const void*, DWORD) override { return true; }
    bool Close(SOCKET) override { return true; }
    WORD GetListenPort() override { return 0; }
    void SetKnownAddresses(const DWORD*, size_t) override {}
  } module;
  {
    PeerGate gate(L"CTestSev", consoles);
    gate.OnAccept(&module, 5);
    gate.OnAccept(&module, 5);  // one link, however often told
    gate.OnAccept(&module, 6);
    gate.OnAccept(nullptr, 7);
    EXPECT_EQ(PeerGate::PeerOf(&module, 5), kConsole);
    EXPECT_EQ(PeerGate::PeerOf(nullptr, 7), 0u);
    consoles.LoggedOn(kConsole, Now());
    // Two minutes after the logon, the open links alone keep the address a console; the last check
    // shows that without them it no longer is one.
    ClockAdvance(120000);
    EXPECT_TRUE(gate.Admits(kConsole, 0xA00C, PeerRole::Console));
    gate.OnClose(5);
    // A repeated close must not take away the link of connection 6, which stays open until the
    // gate is destroyed.
    gate.OnClose(5);
    EXPECT_TRUE(gate.Admits(kConsole, 0xA00C, PeerRole::Console));
  }
  // The gate's end closed its last link: the console's time is long over.
  EXPECT_FALSE(consoles.IsConsole(kConsole, Now()));
}

}  // namespace
