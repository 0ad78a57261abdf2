/*
 * Drives the evasion watch by hand over made-up seats and checks the seats' flags and the history
 * rows that result. RunPass is given the time, so a duration is an exact difference from kStart.
 * The first pass over a running, unbilled seat begins an evasion; a later pass, a white-list
 * change or one of the closing calls ends it. The seats, database, history and watch come from the
 * shared fixture, so the tests that loop over cases clear seats and history before each one.
 */
#include "watch_stack.h"

#include <net/package.h>

namespace {

using merix::EvasionWatch;

using EvasionWatchTest = WatchStack;

// One pass over a single seat for each case, with the flag and row count expected after it.
// Whatever stops an evasion from beginning also ends one already running, and only the ending
// writes a row.
TEST_F(EvasionWatchTest, PassFollowsTheSeatsFlags) {
  struct Case {
    const char* what;
    BYTE coundOnline, assistOnline, lock, amin, whiteUser;
    bool listed;  // on the white list table
    BYTE evadingBefore;
    BYTE evadingAfter;
    size_t rowsSaved;
  };
  const Case cases[] = {
      {"running, unbilled: begins", 1, 0, 0, 0, 0, false, 0, 1, 0},
      {"running, billed: stays clear", 1, 1, 0, 0, 0, false, 0, 0, 0},
      {"not running: untouched", 0, 0, 0, 0, 0, false, 0, 0, 0},
      {"locked: never begins", 1, 0, 1, 0, 0, false, 0, 0, 0},
      {"administrator: never begins", 1, 0, 0, 1, 0, false, 0, 0, 0},
      {"white flag: never begins", 1, 0, 0, 0, 1, false, 0, 0, 0},
      {"white list table: never begins", 1, 0, 0, 0, 0, true, 0, 0, 0},
      {"evading, billed again: ends and saves", 1, 1, 0, 0, 0, false, 1, 0, 1},
      {"evading, unbilled: goes on", 1, 0, 0, 0, 0, false, 1, 1, 0},
      {"evading, locked: ends and saves", 1, 0, 1, 0, 0, false, 1, 0, 1},
      {"evading, administrator: ends and saves", 1, 0, 0, 1, 0, false, 1, 0, 1},
      {"evading, listed white: ends and saves", 1, 0, 0, 0, 0, true, 1, 0, 1},
  };
  DWORD ip = 0x0A00A8C0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSeats();
    ClearHistory();
    // The white list is kept in the database, so a name listed by one case would still be white in
    // the next. "Evading, unbilled: goes on" follows a listed case and would end instead.
    db.execSql({"DELETE FROM main.tWhiteUser", {}}, nullptr);
    tagCloudClientInfo& seat = AddSeat(ip, L"PC-01");
    seat.CoundOnline = c.coundOnline;
    seat.AssistOnline = c.assistOnline;
    seat.Lock = c.lock;
    seat.Amin = c.amin;
    seat.WhiteUser = c.whiteUser;
    // Setting the flag directly lets one pass meet a seat that is already evading, with no earlier
    // pass to begin it.
    seat.OnEvasion = c.evadingBefore;
    if (c.listed) {
      ASSERT_EQ(whiteList.Add({L"pc-01"}).size(), 1u);  // the list matches whatever the case
    }

    EXPECT_TRUE(watch.RunPass(kStart + 300, false));

    EXPECT_EQ(seat.OnEvasion, c.evadingAfter);
    EXPECT_EQ(HistoryRows().size(), c.rowsSaved);
  }
}

TEST_F(EvasionWatchTest, EmptyTableHasNoPass) { EXPECT_FALSE(watch.RunPass(kStart, false)); }

// The limit falls differently for the list and for the count. At 119 seconds nothing shows; at
// exactly 120 the seat is listed but neither counted nor saved; at 121 it is all three.
TEST_F(EvasionWatchTest, OnlyEvasionsLongerThanTheTimeOutAreCountedAndSaved) {
  watch.SetTimeout(60);  // below the minimum: works as 120
  EXPECT_EQ(watch.Timeout(), 120u);
  struct Case {
    DWORD seconds;
    DWORD listed, counted;
    size_t saved;
  };
  for (const Case& c : {Case{119, 0, 0, 0}, Case{120, 1, 0, 0}, Case{121, 1, 1, 1}}) {
    SCOPED_TRACE(c.seconds);
    ClearSeats();
    ClearHistory();
    tagCloudClientInfo& seat = AddSeat(0x0B00A8C0, L"PC-02");
    // The first pass begins the evasion at kStart and the second brings its length to the case's
    // seconds.
    watch.RunPass(kStart, false);
    watch.RunPass(kStart + c.seconds, false);

    std::vector<BYTE> buffer(PACKAGE_BUFFER_SIZE);
    package reply;
    reply.Init(buffer.data(), 3331, 0);
    EXPECT_EQ(watch.WriteCurrent(reply), c.listed);
    EXPECT_EQ(watch.CountCurrent(), c.counted);

    // Billing is seen by a pass at the same second as the last one, so the evasion ends with its
    // length unchanged and the saved count tests exactly c.seconds.
    seat.AssistOnline = 1;
    watch.RunPass(kStart + c.seconds, false);
    EXPECT_EQ(HistoryRows().size(), c.saved);
  }
}

// The row ends at the pass that first sees the seat billed (200), not at the last pass that saw it
// evading (100). The pass at 215 finds nothing running and adds no second row.
TEST_F(EvasionWatchTest, BilledAgainGivesOneRowEndingAtThatPass) {
  tagCloudClientInfo& seat = AddSeat(0x0C00A8C0, L"PC-03");
  watch.RunPass(kStart, false);
  watch.RunPass(kStart + 100, false);
  seat.AssistOnline = 1;
  watch.RunPass(kStart + 200, false);
  watch.RunPass(kStart + 215, false);

  auto rows = HistoryRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "PC-03");
  EXPECT_EQ(rows[0].begin, kStart);
  EXPECT_EQ(rows[0].end, kStart + 200);
  EXPECT_EQ(rows[0].duration, 200u);
}

TEST_F(EvasionWatchTest, WhiteUserEndsARunningEvasionAtOnceWhateverTheCase) {
  tagCloudClientInfo& evading = AddSeat(0x0D00A8C0, L"PC-04");
  // A running seat that is billed: it takes the white flag too, but has no evasion to save.
  tagCloudClientInfo& idle = AddSeat(0x0E00A8C0, L"PC-05");
  idle.AssistOnline = 1;
  watch.RunPass(kStart, false);
  ASSERT_EQ(evading.OnEvasion, 1);

  // No pass follows: the call itself sets the flags and ends the evasion at the time it is given,
  // hence a duration of 150.
  watch.WhiteUsersAdded({L"pc-04", L"PC-05"}, kStart + 150);

  EXPECT_EQ(evading.OnEvasion, 0);
  EXPECT_EQ(evading.WhiteUser, 1);
  EXPECT_EQ(idle.WhiteUser, 1);
  auto rows = HistoryRows();
  ASSERT_EQ(rows.size(), 1u);  // the seat that was not evading writes nothing
  EXPECT_EQ(rows[0].duration, 150u);

  watch.WhiteUsersDeleted({L"Pc-04"});
  EXPECT_EQ(evading.WhiteUser, 0);
}

// Each action must save the running evasion with the time it is handed as the end, without another
// pass.
TEST_F(EvasionWatchTest, AbsentAgentOfflineAndClearedTableSaveRunningEvasions) {
  struct Case {
    const char* what;
    void (*act)(EvasionWatch&, DWORD);
  };
  const Case cases[] = {
      {"agent absent", [](EvasionWatch& w, DWORD now) { w.CloseAll(now); }},
      {"all offline", [](EvasionWatch& w, DWORD now) { w.TakeAllOffline(now); }},
      {"table cleared", [](EvasionWatch& w, DWORD now) { w.ClearTable(now); }},
      {"service stops", [](EvasionWatch& w, DWORD now) { w.SaveRunning(now); }},
      {"service stops after the seat's lock notice",
       [](EvasionWatch& w, DWORD now) {
         {
           // The inner scope gives the table's lock back before SaveRunning is called.
           AutoLock lock(w.Table().Lock());
           // The table holds one seat, so begin() is PC-06. It is locked after its evasion began
           // and no pass has seen that; the row must be saved all the same.
           w.Table().Map().begin()->second->Lock = 1;
         }
         w.SaveRunning(now);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSeats();
    ClearHistory();
    AddSeat(0x0F00A8C0, L"PC-06");
    watch.RunPass(kStart, false);
    c.act(watch, kStart + 500);
    auto rows = HistoryRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end, kStart + 500);
  }
}

// Closing the database makes the save fail. The evasion still ends and its row waits in the queue
// until a pass finds the database open. The row keeps its own end, 400, not the 415 of the pass
// that wrote it.
TEST_F(EvasionWatchTest, RowsTheDatabaseRefusesAreWrittenLater) {
  tagCloudClientInfo& seat = AddSeat(0x1000A8C0, L"PC-07");
  watch.RunPass(kStart, false);
  db.Close();
  seat.AssistOnline = 1;
  watch.RunPass(kStart + 400, false);
  EXPECT_EQ(seat.OnEvasion, 0);
  EXPECT_EQ(history.Queued(), 1u);

  ASSERT_TRUE(db.OpenCloudDb());
  watch.RunPass(kStart + 415, false);
  EXPECT_EQ(history.Queued(), 0u);
  auto rows = HistoryRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].end, kStart + 400);
}

TEST_F(EvasionWatchTest, CurrentListStaysWithinTheReply) {
  for (DWORD i = 0; i < 3000; ++i) AddSeat(i + 1, L"A-SEAT-NAME-LONGER-THAN-EIGHTEEN");
  watch.RunPass(kStart, false);
  watch.RunPass(kStart + 200, false);
  std::vector<BYTE> buffer(PACKAGE_BUFFER_SIZE);
  package reply;
  reply.Init(buffer.data(), 3331, 0);
  DWORD listed = watch.WriteCurrent(reply);
  reply.WriteU32(0);  // the history count still fits

  EXPECT_GT(listed, 1000u);
  EXPECT_LT(listed, 3000u);
  package read(buffer.data(), reply.Length());
  // The number at the head of the list must be that of the seats really written, not the 3000 in
  // the table.
  EXPECT_EQ(read.ReadU32(), listed);
  wchar_t name[20];
  // The long seat name is cut to 18 characters in the reply.
  EXPECT_EQ(read.ReadWStr20(name), 18u);
}

}  // namespace
