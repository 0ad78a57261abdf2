/*
 * Runs the refresh of the seat table against a loopback diskless server and a remote database
 * backed by a local café file. A test fills the café with seats and servers, sets what the
 * diskless server lists as online, calls the refresh with a made-up clock time, then reads the
 * seat table, history rows and log. Setup must come first, since it starts the server whose port
 * the refresh gets. One refresh object serves a whole test, so what one call leaves behind is
 * there for the next.
 */
#include <server/cloud/online_refresh.h>

#include <net/testing/log_file.h>
#include <net/testing/sockets.h>
#include "watch_stack.h"
#include "fakes/fake_diskless_server.h"
#include "fakes/fake_remote_db.h"

namespace {

using Mode = FakeDisklessServer::Mode;

const DWORD kLocal = Ipv4(127, 0, 0, 1);
const DWORD kOnlineSeat1 = Ipv4(192, 168, 1, 11);
const DWORD kOnlineSeat2 = Ipv4(192, 168, 1, 12);
const DWORD kStranger = Ipv4(192, 168, 1, 99);

class OnlineRefreshTest : public WatchStack {
 protected:
  void SetUp() override {
    WatchStack::SetUp();
    ASSERT_TRUE(diskless.Start());
    cafe.AddSeat(L"PC-01", kOnlineSeat1, L"00-00-00-00-00-01");
    cafe.AddSeat(L"PC-02", kOnlineSeat2, L"00-00-00-00-00-02", 1);
    cafe.AddServer(L"BOOT", kLocal);
  }

  // Built on first use, after SetUp has started the server, and then kept for the rest of the
  // test.
  merix::OnlineRefresh& Refresh() {
    if (!refresh) refresh = std::make_unique<merix::OnlineRefresh>(watch, remote, diskless.Port());
    return *refresh;
  }

  CafeDatabase cafe{(home / "cafe.db").string()};
  FakeRemoteDb remote{cafe};
  // A port from below the ephemeral range, so that the same port is still free on 127.0.0.2 for a
  // second server (a kernel-chosen one can meanwhile serve another socket there).
  FakeDisklessServer diskless{"127.0.0.1", loopback::FreePort()};
  // Declared last and so destroyed first, before the remote database, the server and the inherited
  // watch it was built with.
  std::unique_ptr<merix::OnlineRefresh> refresh;
};

TEST_F(OnlineRefreshTest, ListedSeatsRunAndUnlistedOnesGoOfflineWithTheirEvasion) {
  cafe.AddSeat(L"A-VERY-LONG-SEAT-NAME-01", Ipv4(192, 168, 1, 13), L"00-00-00-00-00-03-AA-BB");
  diskless.SetOnline({kOnlineSeat1, kOnlineSeat2, Ipv4(192, 168, 1, 13), kStranger});
  ASSERT_TRUE(Refresh().RefleshClientOnLineInfo(true, kStart));

  ASSERT_NE(Seat(kOnlineSeat1), nullptr);
  EXPECT_EQ(Seat(kOnlineSeat1)->CoundOnline, 1);
  EXPECT_EQ(Seat(kOnlineSeat1)->name, L"PC-01");
  EXPECT_EQ(Seat(kOnlineSeat2)->Amin, 1);
  EXPECT_EQ(Seat(Ipv4(192, 168, 1, 13))->name, L"A-VERY-LONG-SEAT-N");  // new seats keep 18 characters
  // The address given has 23 characters and is cut to 18 like the name, which leaves
  // "00-00-00-00-00-03-".
  EXPECT_EQ(Seat(Ipv4(192, 168, 1, 13))->mac.size(), 18u);
  EXPECT_EQ(Seat(kStranger), nullptr);  // the café does not know it

  // The pass opens the evasion at kStart. Dropping the seat from the list 200 seconds later must
  // both clear the flag and write the history row, hence the duration of 200.
  watch.RunPass(kStart, false);
  ASSERT_EQ(Seat(kOnlineSeat1)->OnEvasion, 1);
  diskless.SetOnline({kOnlineSeat2, Ipv4(192, 168, 1, 13)});
  ASSERT_TRUE(Refresh().RefleshClientOnLineInfo(true, kStart + 200));
  EXPECT_EQ(Seat(kOnlineSeat1)->CoundOnline, 0);
  EXPECT_EQ(Seat(kOnlineSeat1)->OnEvasion, 0);
  auto rows = HistoryRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "PC-01");
  EXPECT_EQ(rows[0].duration, 200u);
}

TEST_F(OnlineRefreshTest, AFurtherAddressOfAServerIsAskedOnlyWhenTheFirstGaveNothing) {
  // It shares the first server's port because the refresh is given a single port for whichever
  // address it asks.
  FakeDisklessServer second{"127.0.0.2", diskless.Port()};
  ASSERT_TRUE(second.Start());
  cafe.AddServer(L"boot", Ipv4(127, 0, 0, 2));  // the same server by name
  second.SetOnline({kOnlineSeat2});
  struct Case {
    const char* what;
    Mode firstMode;
    std::vector<DWORD> firstOnline;
    int secondAsked;
  };
  const Case cases[] = {
      {"first answers with seats", Mode::Answer, {kOnlineSeat1}, 0},
      {"first answers with none", Mode::Answer, {}, 1},
      {"first fails", Mode::FailStatus, {kOnlineSeat1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    diskless.SetMode(c.firstMode);
    diskless.SetOnline(c.firstOnline);
    // The second server's request count runs on through the cases, so each case compares against
    // its own starting value.
    int before = second.Requests();
    std::vector<DWORD> list;
    EXPECT_TRUE(Refresh().GetOnlineClientIPListEx(list, true));
    EXPECT_EQ(second.Requests() - before, c.secondAsked);
  }
}

TEST_F(OnlineRefreshTest, ALastingFailureTakesEverySeatOfflineAndIsLoggedOnce) {
  diskless.SetOnline({kOnlineSeat1});
  ASSERT_TRUE(Refresh().RefleshClientOnLineInfo(true, kStart));
  watch.RunPass(kStart, false);

  diskless.Stop();
  // The result is the flag to hand to the next call: false after the failure has been logged,
  // which keeps the call at +310 from logging it again.
  bool log = Refresh().RefleshClientOnLineInfo(true, kStart + 300);
  EXPECT_FALSE(log);
  EXPECT_FALSE(Refresh().RefleshClientOnLineInfo(log, kStart + 310));
  EXPECT_EQ(Seat(kOnlineSeat1)->CoundOnline, 0);
  EXPECT_EQ(HistoryRows().size(), 1u);

  std::string text = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(text, "CCloudSev::GetOnlineClientIPList connect fail!<IP:127.0.0.1"), 1);
  EXPECT_EQ(Occurrences(text, "CCloudSev::RefleshClientOnLineInfo->GetOnlineClientIPListEx no data."), 1);

  remote.down = true;  // the remote database as well: still once
  // Called with false, so the failing remote database is expected to add no line either, and the
  // count is 0.
  EXPECT_FALSE(Refresh().RefleshClientOnLineInfo(false, kStart + 320));
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "sDbMgr.ExecuteSQL fail"), 0);
}

TEST_F(OnlineRefreshTest, ALockNoticeLapsesAfterThirtySeconds) {
  diskless.SetOnline({kOnlineSeat1});
  ASSERT_TRUE(Refresh().RefleshClientOnLineInfo(true, kStart));
  // A negative age: the notice arrived while the pass was under way, after its time was taken.
  for (int age : {20, 30, 31, -1, -40}) {
    SCOPED_TRACE(age);
    Seat(kOnlineSeat1)->Lock = 1;
    Seat(kOnlineSeat1)->lockTime = kStart + 100 - age;
    Refresh().RefleshClientOnLineInfo(true, kStart + 100);
    EXPECT_EQ(Seat(kOnlineSeat1)->Lock, age > 30 ? 0 : 1);
  }
}

TEST_F(OnlineRefreshTest, BadRemoteRowsAndBrokenListsDoNotStopTheRefresh) {
  cafe.AddSeat(std::wstring(45, L'X'), Ipv4(192, 168, 1, 14), L"00");
  cafe.AddSeat(std::wstring(2000, L'Y'), Ipv4(192, 168, 1, 15), L"00");  // longer than any reader takes
  // The seat with the 45-character name is listed as online, so its absence below comes from its
  // row being skipped and not from the list.
  diskless.SetOnline({kOnlineSeat1, Ipv4(192, 168, 1, 14)});
  diskless.SetClaimedCount(1000000);  // more entries claimed than sent
  EXPECT_TRUE(Refresh().RefleshClientOnLineInfo(true, kStart));
  EXPECT_NE(Seat(kOnlineSeat1), nullptr);
  EXPECT_EQ(Seat(Ipv4(192, 168, 1, 14)), nullptr);
  std::string text = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(text, "seat text too long"), 1);
}

TEST_F(OnlineRefreshTest, TheTableIsLoadedOnlyWhenEmpty) {
  cafe.AddSeat(L"PC-01-AGAIN", kOnlineSeat1, L"00");  // a second row of one address: the first stays
  Refresh().GetAllClients(kStart);
  ASSERT_EQ(SeatCount(), 2u);
  EXPECT_EQ(Seat(kOnlineSeat1)->name, L"PC-01");
  EXPECT_EQ(Seat(kOnlineSeat1)->CoundOnline, 0);  // running only once a server lists it

  cafe.AddSeat(L"PC-03", Ipv4(192, 168, 1, 16), L"00");
  // The table already holds two seats, so this second load changes nothing and PC-03 stays out.
  Refresh().GetAllClients(kStart);
  EXPECT_EQ(SeatCount(), 2u);
}

}  // namespace
