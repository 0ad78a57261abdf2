// The seat-call list keeps a bound of seats however many addresses push calls: answered seats go
// first, then the seats heard from longest ago; the seat just heard from and an open chat stay.
#include <monitor/call_records.h>
#include <monitor/rows_dropped_log.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

HWND ChatHandle(DWORD seat) { return reinterpret_cast<HWND>(static_cast<intptr_t>(seat)); }

std::wstring Name(DWORD seat) { return L"S" + std::to_wstring(seat); }

struct Step {
  char what;  // 'c' the seat calls, 'r' the desk answers it, 'w' its chat window opens
  DWORD seat;
};

struct BoundCase {
  const char* name;
  size_t bound;
  std::vector<Step> steps;
  std::set<DWORD> kept;
  int unanswered;
};

std::set<DWORD> Seats(CallRecords& records) {
  std::set<DWORD> seats;
  for (const CallRow& row : records.FormatRows()) seats.insert(row.ipv4);
  return seats;
}

TEST(CallBound, PastTheBoundAnsweredSeatsGoFirstThenTheOldestAndTheNewestStays) {
  const BoundCase cases[] = {
      {"all waiting: the first heard goes", 3, {{'c', 1}, {'c', 2}, {'c', 3}, {'c', 4}}, {2, 3, 4}, 3},
      {"a seat heard again is young again", 3, {{'c', 1}, {'c', 2}, {'c', 3}, {'c', 1}, {'c', 4}}, {1, 3, 4}, 3},
      {"an answered seat goes before older waiting ones",
       3,
       {{'c', 1}, {'c', 2}, {'c', 3}, {'r', 3}, {'c', 4}},
       {1, 2, 4},
       3},
      {"of the answered, the one answered longest ago",
       3,
       {{'c', 1}, {'c', 2}, {'c', 3}, {'r', 2}, {'r', 1}, {'c', 4}},
       {1, 3, 4},
       2},
      {"an answered seat that calls again waits again",
       3,
       {{'c', 1}, {'c', 2}, {'c', 3}, {'r', 1}, {'c', 1}, {'c', 4}},
       {1, 3, 4},
       3},
      {"a bound of one keeps the newest", 1, {{'c', 1}, {'r', 1}, {'c', 2}}, {2}, 1},
      {"an open chat stays", 2, {{'c', 1}, {'w', 1}, {'c', 2}, {'c', 3}}, {1, 3}, 2},
      {"at the bound nothing goes", 3, {{'c', 1}, {'c', 2}, {'c', 3}, {'r', 2}}, {1, 2, 3}, 2},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallRecords records(c.bound);
    LONGLONG time = 1000;
    for (const Step& step : c.steps) {
      std::wstring host;
      if (step.what == 'c') records.AddMessage(step.seat, Name(step.seat), L"呼叫网管", ++time);
      if (step.what == 'r') {
        ASSERT_TRUE(records.RecordReply(step.seat, L"马上到", ++time, host));
      }
      if (step.what == 'w') records.SetChatWnd(step.seat, ChatHandle(step.seat));
    }
    EXPECT_EQ(Seats(records), c.kept);
    EXPECT_EQ(records.CountUnreplied(), c.unanswered);
    std::set<DWORD> heard;
    for (const Step& step : c.steps) heard.insert(step.seat);
    EXPECT_EQ(records.DroppedCount(), heard.size() - c.kept.size());
  }
}

TEST(CallBound, AFloodOfMadeUpSeatsLeavesTheBoundAndTheRowsOfTheGoneSeatsGo) {
  CallRecords records(CallRecords::kMostSeats);
  records.AddMessage(7, L"A07", L"呼叫网管", 1);
  std::wstring host;
  ASSERT_TRUE(records.RecordReply(7, L"马上到", 2, host));
  ASSERT_EQ(records.TakeChangedRows().size(), 1u);
  constexpr DWORD kFlood = 10000;
  for (DWORD seat = 100; seat < 100 + kFlood; ++seat) records.AddMessage(seat, Name(seat), L"x", 3);
  EXPECT_EQ(records.Size(), CallRecords::kMostSeats);
  EXPECT_EQ(records.DroppedCount(), kFlood + 1 - CallRecords::kMostSeats);
  EXPECT_FALSE(records.FindSeat(7));  // answered: the first to go
  EXPECT_TRUE(records.FindSeat(100 + kFlood - 1));
  EXPECT_FALSE(records.FindSeat(100 + kFlood - CallRecords::kMostSeats - 1));
  EXPECT_EQ(records.CountUnreplied(), static_cast<int>(CallRecords::kMostSeats));
  // The list learns of every seat that came or went, each once; those that came and went alike
  // leave no row.
  size_t rows = 0, gone = 0;
  for (const CallRowChange& change : records.TakeChangedRows()) {
    if (change.row)
      ++rows;
    else
      ++gone;
  }
  EXPECT_EQ(rows, CallRecords::kMostSeats);
  EXPECT_EQ(rows + gone, kFlood + 1);
}

TEST(CallBound, PushesTakenTogetherCountAllAndKeepTheNewestMessages) {
  SeatMessages pushes;
  for (int i = 0; i < 250; ++i) pushes.Add(SeatMessage{9, L"A0" + std::to_wstring(i % 3), L"m", 100 + i});
  EXPECT_EQ(pushes.count, 250);
  ASSERT_EQ(pushes.messages.size(), kMostSeatMessages);
  EXPECT_EQ(pushes.messages.front().time, 100 + 250 - static_cast<int>(kMostSeatMessages));
  CallRecords records;
  records.AddMessage(9, L"A09", L"first", 50);
  records.AddMessages(pushes);
  const auto seat = records.FindSeat(9);
  ASSERT_TRUE(seat);
  EXPECT_EQ(seat->count, 251);
  EXPECT_EQ(seat->hostName, L"A00");  // the 250th push's name
  ASSERT_EQ(seat->messages.size(), CallRecords::kMostMessages);
  int latest = 0;
  for (const tagCallMsg& message : seat->messages) latest += message.latest ? 1 : 0;
  EXPECT_EQ(latest, 1);
  EXPECT_TRUE(seat->messages.back().latest);
}

TEST(CallBound, TheEnvironmentMayOnlyMakeTheBoundSmaller) {
  const struct {
    const char* value;
    size_t bound;
  } cases[] = {{nullptr, CallRecords::kMostSeats}, {"16", 16},
               {"0", CallRecords::kMostSeats},     {"-3", CallRecords::kMostSeats},
               {"99999", CallRecords::kMostSeats}, {"rows", CallRecords::kMostSeats}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      setenv("TOLVANE_CALL_ROWS", c.value, 1);
    else
      unsetenv("TOLVANE_CALL_ROWS");
    EXPECT_EQ(CallRowsBound(), c.bound);
  }
  unsetenv("TOLVANE_CALL_ROWS");
}

TEST(RowsDroppedLog, TheFirstDropIsToldAtOnceAndLaterOnesAtMostOnceAMinute) {
  struct Event {
    char what;  // 'd' rows dropped, 'f' a flush
    ULONGLONG atMs;
    bool line;
  };
  const Event events[] = {
      {'f', 500, false},     // nothing counted: nothing to tell
      {'d', 1000, true},     // the first drop
      {'d', 2000, false},    // within its minute: counted
      {'f', 30000, false},   // still within it
      {'d', 60999, false},   // still within it
      {'f', 61000, true},    // the minute is over: the count is told
      {'f', 200000, false},  // nothing counted since
      {'d', 200001, true},   // a minute since the last line: told at once
  };
  RowsDroppedLog log(L"test list");
  for (const Event& event : events) {
    SCOPED_TRACE(event.atMs);
    EXPECT_EQ(event.what == 'd' ? log.Dropped(3, 4, event.atMs) : log.Flush(event.atMs), event.line);
  }
  EXPECT_FALSE(log.Dropped(0, 4, 500000));  // no rows, no line
}

}  // namespace
