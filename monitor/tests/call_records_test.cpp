#include <monitor/call_records.h>

#include <gtest/gtest.h>

namespace {

HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<intptr_t>(n)); }

TEST(CallRecords, RepeatedCallsOfOneSeatShareItsRowAndCount) {
  CallRecords records;
  records.AddMessage(L"A01", 11, L"呼叫网管", 1000);
  records.AddMessage(L"B02", 12, L"呼叫网管", 1001);
  records.AddMessage(L"A01", 99, L"快来", 1002);  // a later push keeps the first address
  const auto rows = records.FormatRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, L"A01号机");
  EXPECT_EQ(rows[0].count, L"2");
  EXPECT_EQ(rows[0].status, L"[快来]");
  EXPECT_FALSE(rows[0].time.empty());
  EXPECT_EQ(records.FindHost(L"A01")->ipv4, 11u);
  EXPECT_EQ(records.CountUnreplied(), 2);
}

TEST(CallRecords, AReplyMarksTheSeatAnsweredUntilItsNextMessage) {
  CallRecords records;
  records.AddMessage(L"A01", 11, L"呼叫网管", 1000);
  DWORD ipv4 = 0;
  ASSERT_TRUE(records.RecordReply(L"A01", L"马上到", 1005, ipv4));
  EXPECT_EQ(ipv4, 11u);
  EXPECT_EQ(records.FormatRows()[0].status, L"【已回复】");
  EXPECT_EQ(records.CountUnreplied(), 0);
  const auto record = records.FindHost(L"A01");
  ASSERT_EQ(record->messages.size(), 2u);
  EXPECT_FALSE(record->messages[1].fromSeat);

  records.AddMessage(L"A01", 11, L"还没来", 1010);
  EXPECT_EQ(records.CountUnreplied(), 1);
  EXPECT_EQ(records.FormatRows()[0].status, L"[还没来]");
}

TEST(CallRecords, AReplyToASeatWhoseRecordIsGoneIsRefused) {
  CallRecords records;
  records.AddMessage(L"A01", 11, L"呼叫网管", 1000);
  bool removed = false;
  records.RemoveHostByIp(11, removed);
  ASSERT_TRUE(removed);
  DWORD ipv4 = 7;
  EXPECT_FALSE(records.RecordReply(L"A01", L"马上到", 1005, ipv4));
  EXPECT_EQ(ipv4, 7u);
  EXPECT_TRUE(records.Empty());
}

TEST(CallRecords, AGoneSeatTakesItsChatWindowAlong) {
  CallRecords records;
  records.AddMessage(L"A01", 11, L"呼叫网管", 1000);
  records.SetChatWnd(L"A01", Window(5));
  EXPECT_EQ(records.AddMessage(L"A01", 11, L"又呼叫", 1001), Window(5));  // told to reload
  bool removed = false;
  EXPECT_EQ(records.RemoveHostByIp(12, removed), nullptr);
  EXPECT_FALSE(removed);
  EXPECT_EQ(records.RemoveHostByIp(11, removed), Window(5));
  EXPECT_TRUE(removed);
  EXPECT_TRUE(records.ChatWindows().empty());
}

TEST(CallRecords, PruningKeepsAHundredAndSparesMessagesFromNowOn) {
  CallRecords records;
  for (int i = 0; i < 130; ++i) records.AddMessage(L"A01", 11, L"m", i < 120 ? 100 + i : 5000);
  for (int i = 0; i < 50; ++i) records.AddMessage(L"B02", 12, L"m", 100 + i);
  records.Prune(5000);
  const auto a = records.FindHost(L"A01");
  ASSERT_EQ(a->messages.size(), 100u);
  EXPECT_EQ(a->messages.front().time, 130);  // the oldest 30 went
  EXPECT_EQ(a->count, 130);                  // counts stay
  EXPECT_EQ(records.FindHost(L"B02")->messages.size(), 50u);

  CallRecords future;
  for (int i = 0; i < 120; ++i) future.AddMessage(L"C03", 13, L"m", 9000);
  future.Prune(5000);
  EXPECT_EQ(future.FindHost(L"C03")->messages.size(), 120u);  // none earlier than now
}

TEST(HostFromRowName, TakesTheTextBeforeTheFirstMark) {
  EXPECT_EQ(HostFromRowName(L"A01号机"), L"A01");
  EXPECT_EQ(HostFromRowName(L"A号机B号机"), L"A");
  EXPECT_EQ(HostFromRowName(L"号机"), L"");
  EXPECT_EQ(HostFromRowName(L"A01"), L"");
}

}  // namespace
