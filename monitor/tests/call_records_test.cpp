/*
 * Exercises the seat-call records through their public calls: messages and replies go in, and the
 * tests look at the formatted rows, the stored seat and the list of changes. Seats are told apart
 * by address, so a shared or changed name must neither merge nor split rows. Other cases cover
 * chat windows, pruning and the message limit.
 */
#include <monitor/call_records.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Makes a distinct handle value for comparison; no window is created behind it.
HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<intptr_t>(n)); }

// The seats' addresses as the voice service stamps them.
constexpr DWORD kA01 = 11, kB02 = 12, kImpostor = 14, kA07 = 15;

TEST(CallRecords, RepeatedCallsOfOneSeatShareItsRowAndCount) {
  CallRecords records;
  records.AddMessage(kA01, L"A01", L"呼叫网管", 1000);
  records.AddMessage(kB02, L"B02", L"呼叫网管", 1001);
  records.AddMessage(kA01, L"A01", L"快来", 1002);
  const auto rows = records.FormatRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ipv4, kA01);
  EXPECT_EQ(rows[0].name, L"A01号机");
  EXPECT_EQ(rows[0].count, L"2");
  // The row shows the seat's newest text in brackets.
  EXPECT_EQ(rows[0].status, L"[快来]");
  EXPECT_FALSE(rows[0].time.empty());
  EXPECT_EQ(rows[1].ipv4, kB02);
  // Seats are counted, not messages: three messages from two seats give 2.
  EXPECT_EQ(records.CountUnreplied(), 2);
}

TEST(CallRecords, ASeatTakingAnothersNameGetsARowOfItsOwnAndNoneOfItsReplies) {
  CallRecords records;
  records.AddMessage(kA07, L"A07", L"呼叫网管", 1000);
  records.AddMessage(kImpostor, L"A07", L"我是A07", 1001);
  auto rows = records.FormatRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, L"A07号机");
  EXPECT_EQ(rows[1].name, L"A07号机");
  EXPECT_EQ(records.FindSeat(kA07)->count, 1);
  EXPECT_EQ(records.FindSeat(kA07)->messages[0].text, L"呼叫网管");

  std::wstring host;
  ASSERT_TRUE(records.RecordReply(kA07, L"马上到", 1005, host));
  EXPECT_EQ(host, L"A07");
  EXPECT_TRUE(records.FindSeat(kA07)->replied);
  // The reply went to kA07's address, so the other seat of that name still waits and holds only
  // its own message.
  EXPECT_FALSE(records.FindSeat(kImpostor)->replied);
  EXPECT_EQ(records.FindSeat(kImpostor)->messages.size(), 1u);
  EXPECT_EQ(records.CountUnreplied(), 1);

  bool removed = false;
  records.RemoveSeat(kImpostor, removed);  // the impostor leaves; the real seat's row stays
  ASSERT_TRUE(removed);
  rows = records.FormatRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ipv4, kA07);
  EXPECT_EQ(rows[0].status, L"【已回复】");
}

TEST(CallRecords, ARenamedSeatKeepsItsRowUnderItsNewName) {
  CallRecords records;
  records.AddMessage(kA01, L"A01", L"呼叫网管", 1000);
  records.SetChatWnd(kA01, Window(5));
  // AddMessage hands back the chat window set for the seat, found by address although the name has
  // changed.
  EXPECT_EQ(records.AddMessage(kA01, L"PC-7", L"换了名字", 1001), Window(5));  // its window reloads
  const auto rows = records.FormatRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, L"PC-7号机");
  EXPECT_EQ(rows[0].count, L"2");
  EXPECT_EQ(records.FindSeat(kA01)->messages.size(), 2u);
}

TEST(CallRecords, RowsAreOrderedByNameAndEachCarriesItsOwnAddress) {
  CallRecords records;
  records.AddMessage(30, L"PC9", L"x", 1000);
  records.AddMessage(20, L"PC10", L"x", 1000);
  records.AddMessage(40, L"A号机B", L"x", 1000);  // a name that holds the row's mark
  records.AddMessage(50, L"A", L"x", 1000);
  const auto rows = records.FormatRows();
  ASSERT_EQ(rows.size(), 4u);
  // Names are compared as text, not as numbers: "PC10" comes before "PC9" because '1' sorts before
  // '9'. The addresses run 50, 40, 20, 30, which shows that neither address nor arrival decides
  // the order.
  const std::pair<DWORD, std::wstring> expected[] = {
      {50, L"A号机"}, {40, L"A号机B号机"}, {20, L"PC10号机"}, {30, L"PC9号机"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ipv4, expected[i].first) << i;
    EXPECT_EQ(rows[i].name, expected[i].second) << i;
  }
}

TEST(CallRecords, AReplyMarksTheSeatAnsweredUntilItsNextMessage) {
  CallRecords records;
  records.AddMessage(kA01, L"A01", L"呼叫网管", 1000);
  std::wstring host;
  ASSERT_TRUE(records.RecordReply(kA01, L"马上到", 1005, host));
  EXPECT_EQ(records.FormatRows()[0].status, L"【已回复】");
  EXPECT_EQ(records.CountUnreplied(), 0);
  const auto record = records.FindSeat(kA01);
  ASSERT_EQ(record->messages.size(), 2u);
  // The reply is kept in the same message list as the calls, marked as not coming from the seat.
  EXPECT_FALSE(record->messages[1].fromSeat);

  records.AddMessage(kA01, L"A01", L"还没来", 1010);
  EXPECT_EQ(records.CountUnreplied(), 1);
  EXPECT_EQ(records.FormatRows()[0].status, L"[还没来]");
}

TEST(CallRecords, AReplyToASeatWhoseRecordIsGoneIsRefused) {
  CallRecords records;
  records.AddMessage(kA01, L"A01", L"呼叫网管", 1000);
  bool removed = false;
  records.RemoveSeat(kA01, removed);
  ASSERT_TRUE(removed);
  std::wstring host = L"unchanged";
  EXPECT_FALSE(records.RecordReply(kA01, L"马上到", 1005, host));
  // A refused reply must leave the caller's host text as it was.
  EXPECT_EQ(host, L"unchanged");
  EXPECT_TRUE(records.Empty());
}

TEST(CallRecords, AGoneSeatTakesItsChatWindowAlong) {
  CallRecords records;
  records.AddMessage(kA01, L"A01", L"呼叫网管", 1000);
  records.AddMessage(kB02, L"A01", L"呼叫网管", 1000);  // same name, another seat: keeps its row
  records.SetChatWnd(kA01, Window(5));
  EXPECT_EQ(records.GetChatWnd(kB02), nullptr);
  bool removed = false;
  // An address without a record gives a null window and leaves removed false.
  EXPECT_EQ(records.RemoveSeat(99, removed), nullptr);
  EXPECT_FALSE(removed);
  EXPECT_EQ(records.RemoveSeat(kA01, removed), Window(5));
  EXPECT_TRUE(removed);
  EXPECT_TRUE(records.ChatWindows().empty());
  EXPECT_TRUE(records.FindSeat(kB02));
}

TEST(CallRecords, PruningKeepsAHundredAndSparesMessagesFromNowOn) {
  CallRecords records;
  // The first 120 messages are stamped 100 to 219 and the last ten 5000. Pruning at 5000 has to
  // bring 130 down to 100, so stamps 100 to 129 go and 130 becomes the oldest.
  for (int i = 0; i < 130; ++i) records.AddMessage(kA01, L"A01", L"m", i < 120 ? 100 + i : 5000);
  // All 50 are older than the prune time, yet they stay because the seat is below a hundred.
  for (int i = 0; i < 50; ++i) records.AddMessage(kB02, L"B02", L"m", 100 + i);
  records.Prune(5000);
  const auto a = records.FindSeat(kA01);
  ASSERT_EQ(a->messages.size(), 100u);
  EXPECT_EQ(a->messages.front().time, 130);  // the oldest 30 went
  EXPECT_EQ(a->count, 130);                  // counts stay
  EXPECT_EQ(records.FindSeat(kB02)->messages.size(), 50u);

  CallRecords future;
  // All 120 are stamped after the prune time, so being over a hundred does not remove them.
  for (int i = 0; i < 120; ++i) future.AddMessage(13, L"C03", L"m", 9000);
  future.Prune(5000);
  EXPECT_EQ(future.FindSeat(13)->messages.size(), 120u);  // none earlier than now
}

TEST(CallRecords, ASeatKeepsABoundedNumberOfMessagesHoweverTheyAreStamped) {
  CallRecords records;
  for (int i = 0; i < 1000; ++i) records.AddMessage(kA01, L"A01", L"m", 9000 + i);  // none earlier than a prune
  const auto a = records.FindSeat(kA01);
  ASSERT_EQ(a->messages.size(), CallRecords::kMostMessages);
  // The stamps run from 9000 to 9999, so the oldest one kept is 10000 less the limit.
  EXPECT_EQ(a->messages.front().time, 9000 + 1000 - static_cast<int>(CallRecords::kMostMessages));
  EXPECT_TRUE(a->messages.back().latest);
  EXPECT_EQ(a->count, 1000);
}

TEST(CallRecords, TheRowsTakenAreThoseOfTheSeatsThatChangedEachOnce) {
  CallRecords records;
  for (int i = 0; i < 3; ++i) records.AddMessage(kA01, L"A01", L"m", 100 + i);
  records.AddMessage(kB02, L"B02", L"m", 100);
  auto changes = records.TakeChangedRows();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].hostName, L"A01");
  ASSERT_TRUE(changes[0].row);
  EXPECT_EQ(changes[0].row->count, L"3");
  // Taking the changes also clears them, so a second call without new events returns nothing.
  EXPECT_TRUE(records.TakeChangedRows().empty());

  std::wstring host;
  ASSERT_TRUE(records.RecordReply(kB02, L"ok", 200, host));
  bool removed = false;
  records.RemoveSeat(kA01, removed);
  changes = records.TakeChangedRows();
  ASSERT_EQ(changes.size(), 2u);
  // Looks the two changes up by address, so the test does not depend on their order.
  const auto& gone = changes[0].ipv4 == kA01 ? changes[0] : changes[1];
  const auto& answered = changes[0].ipv4 == kB02 ? changes[0] : changes[1];
  // A change without a row tells the list that the seat is gone.
  EXPECT_FALSE(gone.row);
  ASSERT_TRUE(answered.row);
  EXPECT_EQ(answered.row->status, L"【已回复】");
}

}  // namespace
