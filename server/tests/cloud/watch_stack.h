/*
 * Gives tests a working evasion watch over a temporary program folder, with its own log, cloud
 * database and seat table. Tests add seats, drive the watch with times counted from a fixed start,
 * and read the outcome from the seats or the history table.
 */
#pragma once
#include <server/cloud/evasion_history.h>
#include <server/cloud/evasion_watch.h>
#include <server/cloud/white_list.h>
#include <server/db/extrapp_db.h>

#include <net/testing/log_file.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A program folder with the plug-in's log and the cloud database, a seat table and its watch.
class WatchStack : public testing::Test {
 protected:
  static constexpr DWORD kStart = 1700000000;

  void SetUp() override {
    // Opened before the database, so that a failure to open it can be logged.
    log = AfxLogOpen(L"tolvanesev");
    ASSERT_TRUE(db.OpenCloudDb());
  }
  void TearDown() override { AfxLogClose(&log); }

  tagCloudClientInfo& AddSeat(DWORD ip, const wchar_t* name) {
    auto seat = std::make_shared<tagCloudClientInfo>(kStart);
    seat->ip = ip;
    seat->name = name;
    seat->mac = L"00-11-22-33-44-55";
    seat->CoundOnline = 1;
    // The table owns the seat. Adding the same address again replaces it, and a reference from the
    // earlier call must then no longer be used.
    table.seats[ip] = seat;
    return *seat;
  }

  struct Row {
    std::string name;
    DWORD begin, end, duration;
  };
  std::vector<Row> HistoryRows() {
    std::vector<Row> rows;
    CppSQLite3Query query;
    EXPECT_TRUE(db.execSqlEx({"SELECT computername,evasionbegin,evasionend,evasionduration "
                              "FROM main.tEvasionHistoryinfo ORDER BY evasionend",
                              {}},
                             query));
    for (; !query.eof(); query.nextRow())
      rows.push_back({query.fieldValue(0), static_cast<DWORD>(query.getIntField(1)),
                      static_cast<DWORD>(query.getIntField(2)), static_cast<DWORD>(query.getIntField(3))});
    return rows;
  }

  void ClearHistory() { db.execSql({"DELETE FROM main.tEvasionHistoryinfo", {}}, nullptr); }

  // Order matters: the folder outlives the database in it, and the database outlives the objects
  // built on it.
  merix_testing::TempHome home;
  HANDLE log = nullptr;
  merix::ExtrappDb db;
  merix::SeatTable table;
  merix::EvasionHistory history{db};
  merix::WhiteList whiteList{db};
  merix::EvasionWatch watch{table, history, whiteList};
};
