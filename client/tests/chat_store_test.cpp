/*
 * Checks the chat store's limits and bookkeeping through its public calls: pruning by time, the
 * unread count, the fixed cap and the changes since a given record id. Each test fills a fresh
 * store with small made records, so ids start at 1 and the expected ones can be worked out from
 * the number of adds.
 */
#include <gtest/gtest.h>

#include "../src/chat_store.h"

namespace {

ChatRecord Record(int time, bool fromBar = false, const wchar_t* text = L"hi") {
  ChatRecord r;
  r.time = time;
  r.from_bar = fromBar;
  r.text = text;
  return r;
}

struct PruneCase {
  size_t stored;
  int newerThanNow;  // how many of the oldest records are written after now
  size_t left;
};

class PruneTest : public ::testing::TestWithParam<PruneCase> {};

// The case of 105 stored with 3 newer stores three records at 1000005 and 102 from 999003 to
// 999104. Pruning to 100 must keep those three and the newest 97 of the others, so the last one is
// still 999104.
TEST_P(PruneTest, KeepsTheNewestHundredOfThoseWrittenBeforeNow) {
  const PruneCase c = GetParam();
  ChatStore store;
  const int now = 1000000;
  for (size_t i = 0; i < c.stored; ++i)
    store.AddRecord(Record(static_cast<int>(i) < c.newerThanNow ? now + 5 : now - 1000 + static_cast<int>(i)));
  store.PruneRecords(now);
  const auto left = store.Records();
  ASSERT_EQ(c.left, left.size());
  // What is left are the records written after now and then the newest ones.
  for (int i = 0; i < c.newerThanNow && i < static_cast<int>(left.size()); ++i) EXPECT_EQ(now + 5, left[i].time);
  EXPECT_EQ(now - 1000 + static_cast<int>(c.stored) - 1, left.back().time);
}

INSTANTIATE_TEST_SUITE_P(Stores, PruneTest,
                         ::testing::Values(PruneCase{100, 0, 100}, PruneCase{101, 0, 100}, PruneCase{150, 0, 100},
                                           PruneCase{105, 3, 100}));

TEST(ChatStore, UnreadCountsFrontDeskMessagesButNeverTheWelcome) {
  ChatStore store;
  EXPECT_FALSE(store.HasUnread());
  store.AddRecord(Record(1, true));
  store.AddRecord(Record(2, false));
  EXPECT_EQ(1, store.CountUnread());
  EXPECT_FALSE(store.HasUnread());  // the newest is the seat's own
  // The welcome leaves the count at 1, yet HasUnread turns true because the newest record is now
  // from the front desk.
  store.AddRecord(Record(3, true, kWelcomeText));
  EXPECT_EQ(1, store.CountUnread());
  EXPECT_TRUE(store.HasUnread());
  store.MarkAllRead();
  EXPECT_EQ(0, store.CountUnread());
  EXPECT_FALSE(store.HasUnread());
}

TEST(ChatStore, KeepsTheNewestRecordsUpToItsCapWhateverTheirTime) {
  ChatStore store;
  const int future = 2000000000;
  for (size_t i = 0; i < 3 * kChatStoreCap; ++i) store.AddRecord(Record(future, true));
  const auto kept = store.Records();
  ASSERT_EQ(kChatStoreCap, kept.size());
  // Ids count up by one with each add. Of three caps' worth, the first two are pushed out, so the
  // oldest one kept is the next id after them.
  EXPECT_EQ(2 * kChatStoreCap + 1, kept.front().id);
  EXPECT_EQ(3 * kChatStoreCap, kept.back().id);
}

TEST(ChatStore, ChangesSinceTellWhatIsStillKeptAndWhatCameAfter) {
  ChatStore store;
  for (int i = 0; i < 3; ++i) store.AddRecord(Record(i));
  // Zero lies below the first id, so a reader who has seen nothing gets every record as added.
  ChatChanges first = store.ChangesSince(0);
  EXPECT_TRUE(first.kept.empty());
  ASSERT_EQ(3u, first.added.size());
  EXPECT_EQ((std::vector<uint64_t>{1, 2, 3}),
            (std::vector<uint64_t>{first.added[0].id, first.added[1].id, first.added[2].id}));
  // Three records plus cap - 1 more are two over the cap, which pushes out ids 1 and 2. Of those
  // known up to 3, just 3 is left, and the new ones begin at 4.
  for (size_t i = 0; i < kChatStoreCap - 1; ++i) store.AddRecord(Record(10));
  const ChatChanges later = store.ChangesSince(3);
  EXPECT_EQ((std::vector<uint64_t>{3}), later.kept) << "the two oldest made room";
  EXPECT_EQ(kChatStoreCap - 1, later.added.size());
  EXPECT_EQ(4u, later.added.front().id);
}

}  // namespace
