// The cloud service through the real hub: the evasion watch, the white list, the update files,
// the logon and the links to the café's outside parts (the fixture: cloud_hub_fixture.h).
#include "cloud_hub_fixture.h"

namespace {

TEST_F(CloudEndToEnd, EvasionWhiteListUpdatesAndLinksThroughTheHub) {
  std::vector<BYTE> update(70000);
  for (size_t i = 0; i < update.size(); ++i) update[i] = static_cast<BYTE>(i * 31 + i / 977);
  std::filesystem::create_directories(home / "tolvane_update/monitor");
  std::ofstream(home / "tolvane_update/monitor/tolvanemonitor.exe", std::ios::binary)
      .write(reinterpret_cast<const char*>(update.data()), update.size());

  auto hub = std::make_unique<HubProcess>();
  ASSERT_TRUE(hub->started());
  ASSERT_TRUE(WaitForService(*hub));
  CloudLink console(cloudPort);
  ASSERT_TRUE(LogOn(console));

  // The console puts a seat's name on the white list, whatever its letters' case.
  PackageBuilder add(CMD_ADD_WHITEUSER);
  add->WriteU32(1);
  add->WriteWStr(L"pc-02");
  std::vector<BYTE> added = console.Exchange(add);
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(View(added).ReadU32(), 1u);
  EXPECT_EQ(WhiteNames(console), std::vector<std::wstring>{L"pc-02"});

  // An online, unbilled seat becomes an evasion after the time-out; white and locked seats never.
  agents.Start(cloudPort);
  ASSERT_TRUE(Eventually([&] {
    auto list = CurrentEvasions(console);
    return !list.empty() && list[0].duration >= 120;
  }));
  auto evasions = CurrentEvasions(console);
  ASSERT_EQ(evasions.size(), 1u) << ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(evasions[0].name, L"PC-01");
  EXPECT_EQ(evasions[0].ip, kEvader);
  EXPECT_EQ(HistoryRows(console), 0u);

  // A billing upload ends it, and the history holds its one row.
  agents.Bill({L"PC-01"});
  ASSERT_TRUE(Eventually([&] { return HistoryRows(console) == 1; }));
  ExpectTheOneHistoryRow(console, L"PC-01", kEvader, L"00-1A-2B-3C-4D-01");
  EXPECT_TRUE(CurrentEvasions(console).empty());
  agents.Stop();

  // An update file of 70,000 bytes arrives whole, piece by piece.
  std::vector<BYTE> list = console.Exchange(CMD_MONITOR_UPDATE_LIST);
  package files = View(list);
  ASSERT_EQ(files.ReadU32(), 1u);
  EXPECT_EQ(ReadText(files), L"tolvanemonitor.exe");
  std::vector<BYTE> received;
  for (;;) {
    PackageBuilder chunk(CMD_MONITOR_UPDATE_CHUNK);
    chunk->WriteWStr(L"tolvanemonitor.exe");
    chunk->WriteU32(static_cast<DWORD>(received.size()));
    std::vector<BYTE> reply = console.Exchange(chunk);
    package pieces = View(reply);
    ASSERT_TRUE(!reply.empty() && pieces.IsStatusOk());
    if (pieces.Length() == PACKAGE_HEADER_SIZE) break;
    while (pieces.Position() < pieces.Length()) {
      ReadText(pieces);
      EXPECT_EQ(pieces.ReadU32(), 70000u);
      pieces.ReadU32();
      std::vector<BYTE> bytes(pieces.ReadU32());
      pieces.ReadBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
      received.insert(received.end(), bytes.begin(), bytes.end());
    }
  }
  EXPECT_EQ(received, update);

  // The console's logon: the right number is confirmed, a wrong one is refused.
  PackageBuilder logon(CMD_GET_CLIENT_PWD);
  logon->WriteU32(passwordNumber);
  std::vector<BYTE> accepted = console.Exchange(logon);
  EXPECT_EQ(View(accepted).ReadByte(), 1);
  PackageBuilder wrongLogon(CMD_GET_CLIENT_PWD);
  wrongLogon->WriteU32(passwordNumber ^ 1);
  std::vector<BYTE> refused = console.Exchange(wrongLogon);
  EXPECT_EQ(refused.size(), PACKAGE_HEADER_SIZE + 1);

  // The server announces its address by datagram.
  std::string announced;
  for (int i = 0; i < 20 && announced.empty(); ++i) announced = discovery.Receive(1000);
  EXPECT_EQ(announced, "127.0.0.1") << "where the services listen";

  // A restart of the remote database module (on its port, which it keeps meanwhile) is logged
  // once, and the link recovers.
  const std::string failed = "connect database fail.(ip:127.0.0.21 port:" + std::to_string(module.Port()) + ")\n";
  module.Stop();
  ASSERT_TRUE(CycleUntilLogged(failed, 1));
  ASSERT_TRUE(module.Start());
  ASSERT_TRUE(CycleUntilLogged("connect database sucessful.", 2));
  std::vector<BYTE> recovered = console.Exchange(logon);
  EXPECT_TRUE(!recovered.empty() && View(recovered).IsStatusOk());
  std::string log = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(log, failed), 1);
  EXPECT_EQ(Occurrences(log, "connect database sucessful."), 2);

  // Bad input: the command is dropped with a log line, the link or the service keeps working.
  PackageBuilder longName(CMD_ADD_WHITEUSER);
  longName->WriteU32(1);
  longName->WriteWStr(std::wstring(40, L'X').c_str());
  console.Exchange(longName);
  PackageBuilder escape(CMD_MONITOR_UPDATE_CHUNK);
  escape->WriteWStr(L"../config/tolvane.db");
  escape->WriteU32(0);
  std::vector<BYTE> escaped = console.Exchange(escape);
  EXPECT_EQ(View(escaped).Status(), 1u);
  for (const char* bytes : {"gkp.\x05\x00\x00\x00", "XXXX\x28\x00\x00\x00", "gkp.\x00\x00\x00\x40"}) {
    loopback::TcpPeer raw("127.0.0.1", cloudPort);
    ASSERT_TRUE(raw.connected());
    std::vector<BYTE> header(PACKAGE_HEADER_SIZE);
    std::memcpy(header.data(), bytes, 8);
    ASSERT_TRUE(raw.Send(header));
    EXPECT_TRUE(raw.PeerClosed());  // the broken header ends its link, and only that
  }
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "CCloudSev::OnReceive catch!!!"), 1);
  EXPECT_FALSE(console.Exchange(CMD_QUERY_ASSIST_STATE).empty());

  // The white list and the history survive a restart of the hub.
  hub->Signal(SIGTERM);
  ASSERT_EQ(hub->Wait(), 0);
  hub = std::make_unique<HubProcess>();
  ASSERT_TRUE(WaitForService(*hub));
  CloudLink again(cloudPort);
  ASSERT_TRUE(LogOn(again));  // a new hub knows no console yet
  EXPECT_EQ(WhiteNames(again), std::vector<std::wstring>{L"pc-02"});
  EXPECT_EQ(HistoryRows(again), 1u);
  PackageBuilder remove(CMD_DELETE_WHITEUSER);
  remove->WriteU32(1);
  remove->WriteWStr(L"PC-02");
  again.Exchange(remove);
  EXPECT_TRUE(WhiteNames(again).empty());
  hub->Signal(SIGTERM);
  EXPECT_EQ(hub->Wait(), 0);
}

TEST_F(CloudEndToEnd, ASeatsOwnLockNoticeEndsItsEvasionAndTheHistoryListsIt) {
  const DWORD selfLocking = Ipv4(127, 0, 7, 34);
  cafe.AddSeat(L"PC-04", selfLocking, L"00-1A-2B-3C-4D-04");
  diskless.SetOnline({kEvader, kWhite, kLocked, selfLocking});
  HubProcess hub;
  ASSERT_TRUE(WaitForService(hub));
  CloudLink console(cloudPort);
  ASSERT_TRUE(LogOn(console));

  // PC-04 runs unbilled (the others are billed or locked) until the desk sees it evading.
  agents.Bill({L"PC-01", L"PC-02"});
  agents.Start(cloudPort);
  auto listed = [&] {
    for (const Evasion& e : CurrentEvasions(console))
      if (e.ip == selfLocking && e.duration >= 120) return true;
    return false;
  };
  ASSERT_TRUE(Eventually(listed));

  // The seat's own lock agent says its screen is locked: the evasion ends, and the history has it.
  loopback::TcpPeer lockAgent("127.0.7.34", cloudPort);
  PackageBuilder locked(CMD_NOTIFY_CLIENTLOCK);
  locked->WriteU32(selfLocking);
  locked->WriteByte(1);
  ASSERT_EQ(lockAgent.Exchange(locked.Bytes()).size(), PACKAGE_HEADER_SIZE);
  ASSERT_TRUE(Eventually([&] { return HistoryRows(console) == 1; }));
  EXPECT_FALSE(listed());
  ExpectTheOneHistoryRow(console, L"PC-04", selfLocking, L"00-1A-2B-3C-4D-04");
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "IP:127.0.7.34->evasion,save db,(变为锁屏"), 1);
  agents.Stop();
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

}  // namespace
