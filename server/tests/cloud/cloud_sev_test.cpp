#include <server/cloud/cloud_sev.h>
#include <server/cloud/discovery_broadcast.h>
#include <server/db/extrapp_db.h>

#include <net/testing/log_file.h>
#include "../fake_net_module.h"
#include "package_builder.h"
#include "fakes/fake_diskless_server.h"
#include "fakes/fake_remote_db.h"

#include <merix/config.h>
#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <set>

namespace {

const DWORD kSeat1 = Ipv4(192, 168, 1, 11);
const DWORD kSeat2 = Ipv4(192, 168, 1, 12);
const DWORD kConsoleIp = Ipv4(127, 0, 0, 2);

// Connections of the fake module: the logged-on console's and the billing agent's, and the seats'.
constexpr SOCKET kConsoleLink = 11;
constexpr SOCKET kAgentLink = 12;
constexpr SOCKET kSeat1Link = 13;
constexpr SOCKET kSeat2Link = 14;

class CloudSevTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanesev");
    ASSERT_TRUE(diskless.Start());
    cafe.AddSeat(L"PC-01", kSeat1, L"00-00-00-00-00-01");
    cafe.AddSeat(L"PC-012", kSeat2, L"00-00-00-00-00-02");
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 1));
    diskless.SetOnline({kSeat1, kSeat2});
    module.peerOf = {
        {kConsoleLink, kConsoleIp}, {kAgentLink, Ipv4(127, 0, 0, 9)}, {kSeat1Link, kSeat1}, {kSeat2Link, kSeat2}};
    Start();
  }
  void TearDown() override {
    service.reset();
    ClockSetOffset(0);
    AfxLogClose(&log);
  }

  void Start() {
    merix::CloudPorts ports;
    ports.service = 0;
    ports.diskless = diskless.Port();
    service = std::make_unique<merix::CCloudSev>(remote, consoles, ports);
    accepted.clear();
    ASSERT_TRUE(service->StartManager(L"127.0.0.1"));
    ASSERT_TRUE(service->RefreshSeats(true));
    LogOnTheConsole();
  }
  // The billing agent's commands are taken from 127.0.0.9 alone.
  void RestartWithTheAgentBound() {
    AfxSetConfigString(L"config", L"agentip", L"127.0.0.9");
    service.reset();
    Start();
  }

  // The console at 127.0.0.2 has logged on, and its link is open from then on.
  void LogOnTheConsole() {
    consoles.LoggedOn(kConsoleIp, static_cast<DWORD>(ClockNowSeconds()));
    Send(3330);
  }

  // A request on a connection (the console's unless named), and the reply.
  PackageBuilder Send(PackageBuilder& request, SOCKET connection = kConsoleLink) {
    PackageBuilder reply(0, 0);
    std::vector<BYTE> bytes = request.Bytes();
    if (accepted.insert(connection).second) service->OnAccept(&module, connection);  // as the module does
    service->OnReceive(&module, connection, bytes.data(), reply->Data());
    return reply;
  }
  PackageBuilder Send(DWORD command, SOCKET connection = kConsoleLink) {
    PackageBuilder request(command);
    return Send(request, connection);
  }

  void AgentReports(BYTE status) {
    PackageBuilder request(2566);
    request->WriteU32(Ipv4(127, 0, 0, 9));
    request->WriteByte(status);
    Send(request, kAgentLink);
  }

  // The seats the console would call suspect: evading, or running without being billed.
  std::vector<DWORD> Suspects() {
    PackageBuilder reply = Send(3339);
    package read = reply.Received();
    std::vector<DWORD> ips(read.ReadU32());
    for (DWORD& ip : ips) {
      ip = read.ReadU32();
      ReadText(read);
    }
    return ips;
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  CafeDatabase cafe{(home / "cafe.db").string()};
  FakeRemoteDb remote{cafe};
  FakeDisklessServer diskless{"127.0.0.1", 0};
  FakeModule module;
  merix::ConsoleSessions consoles;
  std::unique_ptr<merix::CCloudSev> service;
  std::set<SOCKET> accepted;  // by this service
};

TEST_F(CloudSevTest, UnknownCommandGetsTheErrorReply) {
  PackageBuilder request(0x1234, 99);
  PackageBuilder reply = Send(request);
  package read = reply.Received();
  EXPECT_EQ(read.Length(), 76u);
  EXPECT_EQ(read.Command(), 0x1234u);
  EXPECT_EQ(read.Sequence(), 99u);
  EXPECT_EQ(read.Status(), 1u);
  EXPECT_EQ(ReadText(read), L"unknow command.");
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "CCloudSev::OnReceive[unknow command]!!!"), 1);
}

TEST_F(CloudSevTest, AgentCountsAsOnlineForTenSecondsAfterItsReport) {
  auto state = [&] {
    PackageBuilder reply = Send(3330);
    EXPECT_EQ(reply->Length(), 41u);
    return reply.Received().ReadByte();
  };
  EXPECT_EQ(state(), 0);
  AgentReports(1);
  EXPECT_EQ(state(), 1);
  // The clock's seconds go on beside the advance: a second of slack on either side of the ten.
  ClockAdvance(9000);
  EXPECT_EQ(state(), 1);
  ClockAdvance(2000);
  EXPECT_EQ(state(), 0);
  AgentReports(0);
  EXPECT_EQ(state(), 0);
}

TEST_F(CloudSevTest, UploadsBillSeatsByWholeNameOrAddressWhileTheAgentIsOnline) {
  auto uploadNames = [&](std::vector<const wchar_t*> names) {
    PackageBuilder request(2561);
    request->WriteU32(6);
    request->WriteU32(static_cast<DWORD>(names.size()));
    for (const wchar_t* name : names) request->WriteWStr(name);
    Send(request);
  };
  EXPECT_EQ(Suspects(), (std::vector<DWORD>{kSeat1, kSeat2}));

  uploadNames({L"PC-01", L"PC-012"});  // the agent has not reported: nothing changes
  EXPECT_EQ(Suspects().size(), 2u);

  AgentReports(1);
  uploadNames({L"pc-012"});  // PC-012 is billed; PC-01 is not, though its name is inside
  EXPECT_EQ(Suspects(), std::vector<DWORD>{kSeat1});

  uploadNames({});  // an empty upload leaves the flags
  EXPECT_EQ(Suspects(), std::vector<DWORD>{kSeat1});

  PackageBuilder byAddress(2561);
  byAddress->WriteU32(1);
  byAddress->WriteU32(1);
  byAddress->WriteU32(kSeat1);
  Send(byAddress);
  EXPECT_EQ(Suspects(), std::vector<DWORD>{kSeat2});
}

TEST_F(CloudSevTest, EvasionsAreListedCountedAndEndedThroughTheCommands) {
  AgentReports(1);
  // A lock notice counts for the seat it comes from, whatever address its body names.
  PackageBuilder lock(3073);
  lock->WriteU32(kSeat1);
  lock->WriteByte(1);
  Send(lock, kSeat2Link);
  PackageBuilder stranger(3073);  // from an address the table does not hold: accepted, nothing changes
  stranger->WriteU32(kSeat1);
  stranger->WriteByte(1);
  EXPECT_TRUE(Send(stranger, kConsoleLink)->IsStatusOk());

  service->RunEvasionStep(static_cast<DWORD>(ClockNowSeconds()));
  ClockAdvance(200000);
  AgentReports(1);
  service->RunEvasionStep(static_cast<DWORD>(ClockNowSeconds()));

  PackageBuilder current = Send(3331);
  package read = current.Received();
  ASSERT_EQ(read.ReadU32(), 1u);  // the locked seat does not evade
  EXPECT_EQ(ReadText(read), L"PC-01");
  EXPECT_EQ(read.ReadU32(), kSeat1);
  DWORD begin = read.ReadU32();
  DWORD last = read.ReadU32();
  EXPECT_EQ(read.ReadU32(), last - begin);
  EXPECT_EQ(read.ReadByte(), 1);
  EXPECT_EQ(read.ReadU32(), 0u);  // no history yet

  PackageBuilder billed(2561);
  billed->WriteU32(1);
  billed->WriteU32(1);
  billed->WriteU32(kSeat1);
  Send(billed);
  service->RunEvasionStep(static_cast<DWORD>(ClockNowSeconds()));

  PackageBuilder history = Send(3332);
  package rows = history.Received();
  ASSERT_EQ(rows.ReadU32(), 1u);
  EXPECT_EQ(ReadText(rows), L"PC-01");
  EXPECT_EQ(rows.ReadU32(), kSeat1);
  EXPECT_EQ(ReadText(rows), L"00-00-00-00-00-01");
  EXPECT_EQ(rows.ReadU32(), begin);
  rows.ReadU32();
  EXPECT_GE(rows.ReadU32(), 200u);
  EXPECT_EQ(rows.ReadU32(), 0u);  // nothing evades any more

  EXPECT_TRUE(Send(3336)->IsStatusOk());
  PackageBuilder cleared = Send(3332);
  EXPECT_EQ(cleared.Received().ReadU32(), 0u);
}

TEST_F(CloudSevTest, WhiteListCommandsKeepHostileNamesAsPlainText) {
  const wchar_t* hostile = L"x' OR '1'='1";
  PackageBuilder add(3329);
  add->WriteU32(3);
  add->WriteWStr(L"PC-07");
  add->WriteWStr(hostile);
  add->WriteWStr(std::wstring(20, L'L').c_str());  // past the reader's bound: the command ends here
  PackageBuilder added = Send(add);
  package read = added.Received();
  ASSERT_EQ(read.ReadU32(), 2u);
  EXPECT_EQ(ReadText(read), L"PC-07");
  EXPECT_EQ(ReadText(read), hostile);
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "CCloudSev::OnReceive catch!!!"), 1);

  PackageBuilder remove(3333);
  remove->WriteU32(1);
  remove->WriteWStr(hostile);
  EXPECT_TRUE(Send(remove)->IsStatusOk());

  PackageBuilder list = Send(3334);
  package rows = list.Received();
  ASSERT_EQ(rows.ReadU32(), 1u);
  ASSERT_EQ(rows.ReadU32(), 3u);
  EXPECT_EQ(ReadText(rows), L"PC-07");
  EXPECT_EQ(rows.ReadU32(), 0u);
  EXPECT_EQ(ReadText(rows), L"");
}

TEST_F(CloudSevTest, WhiteListAddsEachNameOnceAndNoMoreThanTheReplyReports) {
  PackageBuilder first(3329);
  first->WriteU32(4);
  for (const wchar_t* name : {L"PC-07", L"", L"pc-07", L"PC-08"}) first->WriteWStr(name);
  PackageBuilder firstAnswer = Send(first);
  package firstReply = firstAnswer.Received();
  ASSERT_EQ(firstReply.ReadU32(), 2u);
  EXPECT_EQ(ReadText(firstReply), L"PC-07");
  EXPECT_EQ(ReadText(firstReply), L"PC-08");

  // Thousands of names: empty ones, one listed already, and more distinct ones than a reply holds.
  constexpr DWORD kAsked = 3000, kReplyHolds = 1488;
  PackageBuilder many(3329, 7, 4 * PACKAGE_BUFFER_SIZE);
  many->WriteU32(kAsked);
  for (DWORD i = 0; i < kAsked; ++i)
    many->WriteWStr(i % 2 ? std::wstring(L"N-" + std::to_wstring(i)).c_str() : i == 0 ? L"PC-07" : L"");
  PackageBuilder manyAnswer = Send(many);
  package manyReply = manyAnswer.Received();
  EXPECT_EQ(manyReply.ReadU32(), kReplyHolds / 2 + 1);  // only the first kReplyHolds names are read

  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenCloudDb());
  CppSQLite3Query rows;
  ASSERT_TRUE(db.execSqlEx({"SELECT count(*), count(DISTINCT lower(computername)) FROM main.tWhiteUser "
                            "WHERE computername <> ''",
                            {}},
                           rows));
  EXPECT_EQ(rows.getIntField(0), int(kReplyHolds / 2 + 2));
  EXPECT_EQ(rows.getIntField(1), rows.getIntField(0));
  CppSQLite3Query empty;
  ASSERT_TRUE(db.execSqlEx({"SELECT count(*) FROM main.tWhiteUser WHERE computername = ''", {}}, empty));
  EXPECT_EQ(empty.getIntField(0), 0);

  // One request takes them all off again, whatever their case.
  rows.finalize();  // the reads let the service write
  empty.finalize();
  PackageBuilder remove(3333, 7, 4 * PACKAGE_BUFFER_SIZE);
  remove->WriteU32(kAsked);
  for (DWORD i = 0; i < kAsked; ++i)
    remove->WriteWStr(i % 2 ? std::wstring(L"n-" + std::to_wstring(i)).c_str() : i == 0 ? L"pc-07" : L"PC-08");
  EXPECT_TRUE(Send(remove)->IsStatusOk());
  CppSQLite3Query left;
  ASSERT_TRUE(db.execSqlEx({"SELECT count(*) FROM main.tWhiteUser", {}}, left));
  EXPECT_EQ(left.getIntField(0), 0);
}

TEST_F(CloudSevTest, TruncatedRequestsEndWithTheCatchLine) {
  for (DWORD command : {2561u, 2565u, 2566u, 3073u, 3329u, 3333u, 3335u, 3338u}) {
    SCOPED_TRACE(command);
    PackageBuilder request(command);
    request->WriteU32(5);  // a count or a kind, and then nothing
    AgentReports(1);
    PackageBuilder reply = Send(request);
    EXPECT_EQ(reply->Command(), command);
  }
  std::string text = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(text, "CCloudSev::OnReceive catch!!!"), 6);  // 3335 reads its number and answers
  EXPECT_EQ(Occurrences(text, "CCloudSev::doAssistUpload catch!"), 1);
  EXPECT_EQ(Send(3330).Received().ReadByte(), 1);  // still answering
}

TEST_F(CloudSevTest, ClearingTheTableSavesRunningEvasionsAndTheRefreshReloadsIt) {
  AgentReports(1);
  service->RunEvasionStep(static_cast<DWORD>(ClockNowSeconds()));
  ClockAdvance(300000);
  Send(2563);
  EXPECT_TRUE(Suspects().empty());
  EXPECT_EQ(Send(3332).Received().ReadU32(), 2u);

  ASSERT_TRUE(service->RefreshSeats(true));
  EXPECT_EQ(Suspects().size(), 2u);
}

TEST_F(CloudSevTest, AFailedAnnouncementHoldsUpNothingElse) {
  merix::DiscoveryBroadcast unopened(5560, "127.0.0.1");  // no socket: every send fails
  AgentReports(1);
  cafe.AddSeat(L"PC-03", Ipv4(192, 168, 1, 13), L"00");
  diskless.SetOnline({kSeat1, kSeat2, Ipv4(192, 168, 1, 13)});
  DWORD tick = GetTickCount();
  merix::CCloudSev::Schedule schedule(tick);
  service->RunDueWork(tick + 16000, schedule, unopened);
  service->RunDueWork(tick + 32000, schedule, unopened);

  EXPECT_EQ(Suspects().size(), 3u);  // refreshed, and the passes ran
  std::string text = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(text, "CCloudSev::OnRunThread->sendto fail!err="), 1);
  EXPECT_EQ(Occurrences(text, "->begin evasion("), 3);
}

}  // namespace

namespace {

TEST_F(CloudSevTest, ASeatsTryAtOthersCommandsIsNotAnsweredAndChangesNothing) {
  RestartWithTheAgentBound();
  AgentReports(1);
  service->RunEvasionStep(static_cast<DWORD>(ClockNowSeconds()));
  // What the console sees: suspects, evasions, history, white list, the agent's state.
  auto consoleView = [&] {
    std::vector<BYTE> view;
    for (DWORD command : {3330u, 3331u, 3332u, 3334u, 3339u}) {
      const std::vector<BYTE> reply = Send(command).Bytes();
      view.insert(view.end(), reply.begin(), reply.end());
    }
    return view;
  };
  const std::vector<BYTE> before = consoleView();

  auto names = [](DWORD command, std::vector<const wchar_t*> list) {
    PackageBuilder request(command);
    request->WriteU32(static_cast<DWORD>(list.size()));
    for (const wchar_t* name : list) request->WriteWStr(name);
    return request;
  };
  PackageBuilder upload(2561);  // the seat bills itself
  upload->WriteU32(1);
  upload->WriteU32(1);
  upload->WriteU32(kSeat1);
  PackageBuilder status(2566);  // the seat stands in for the billing agent
  status->WriteU32(Ipv4(127, 0, 0, 9));
  status->WriteByte(0);
  std::vector<PackageBuilder> tries;
  tries.reserve(16);
  tries.push_back(names(3329, {L"PC-01"}));
  tries.push_back(names(3333, {L"PC-01"}));
  tries.push_back(std::move(upload));
  tries.push_back(std::move(status));
  for (DWORD bare : {2562u, 2563u, 3330u, 3331u, 3332u, 3334u, 3336u, 3339u}) tries.emplace_back(bare);
  for (PackageBuilder& request : tries) {
    SCOPED_TRACE(request->Command());
    EXPECT_EQ(Send(request, kSeat1Link)->Length(), 0u);
  }
  EXPECT_EQ(consoleView(), before);
  // Reading the update files is anyone's.
  EXPECT_TRUE(Send(3337, kSeat1Link)->IsStatusOk());
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "from 192.168.1.11"), 1);
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"),
                        "CCloudSev::OnReceive->refused command 0xD01 from 192.168.1.11: only the console may send it"),
            1);
}

TEST_F(CloudSevTest, TheBoundBillingAgentStillReportsAndUploads) {
  RestartWithTheAgentBound();
  AgentReports(1);  // on the agent's link, 127.0.0.9
  EXPECT_EQ(Send(3330).Received().ReadByte(), 1);
  PackageBuilder upload(2561);
  upload->WriteU32(1);
  upload->WriteU32(1);
  upload->WriteU32(kSeat1);
  EXPECT_TRUE(Send(upload, kAgentLink)->IsStatusOk());
  EXPECT_EQ(Suspects(), std::vector<DWORD>{kSeat2});
}

}  // namespace
