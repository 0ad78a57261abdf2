// What waits for the window stays bounded however fast the pushes come: a seat's pushes join its
// waiting entry, a list of seats gone closes the entries before it, and past the bound more are
// dropped and counted.
#include <shell/reply_inbox.h>

#include <net/protocol/voice_commands.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ServiceReply Call(DWORD seat, const std::wstring& text) {
  ServiceReply reply;
  reply.command = CMD_CALLADMIN;
  reply.seatMessages.emplace();
  reply.seatMessages->Add(SeatMessage{seat, L"S" + std::to_wstring(seat), text, 1});
  return reply;
}

ServiceReply SeatsGone(std::vector<DWORD> seats) {
  ServiceReply reply;
  reply.command = CMD_QUERY_OFFLINE_CLIENTS;
  reply.offlineSeats = std::move(seats);
  return reply;
}

// Each entry taken: its seat and count, or 0 and the count of seats gone.
std::vector<std::pair<DWORD, int>> Entries(ReplyInbox& inbox) {
  std::vector<std::pair<DWORD, int>> entries;
  for (const ServiceReply& reply : inbox.TakeAll())
    entries.push_back(reply.seatMessages ? std::make_pair(reply.seatMessages->ipv4, reply.seatMessages->count)
                                         : std::make_pair(DWORD{0}, static_cast<int>(reply.offlineSeats.size())));
  return entries;
}

TEST(ReplyInbox, ASeatsPushesJoinItsWaitingEntryUntilItIsTakenOrItsLinkIsReportedGone) {
  ReplyInbox inbox;
  EXPECT_TRUE(inbox.Push(Call(1, L"a")));  // the window is woken once
  EXPECT_FALSE(inbox.Push(Call(2, L"b")));
  EXPECT_FALSE(inbox.Push(Call(1, L"c")));
  EXPECT_FALSE(inbox.Push(SeatsGone({1})));
  EXPECT_FALSE(inbox.Push(Call(1, L"d")));  // after its link went: an entry of its own
  EXPECT_FALSE(inbox.Push(Call(2, L"e")));
  const std::vector<std::pair<DWORD, int>> expected{{1, 2}, {2, 1}, {0, 1}, {1, 1}, {2, 1}};
  EXPECT_EQ(Entries(inbox), expected);

  EXPECT_TRUE(inbox.Push(Call(1, L"f")));  // taken: a new entry
  EXPECT_FALSE(inbox.Push(Call(1, L"g")));
  bool more = true;
  const auto taken = inbox.Take(10, more);
  EXPECT_FALSE(more);
  ASSERT_EQ(taken.size(), 1u);
  ASSERT_EQ(taken[0].seatMessages->messages.size(), 2u);
  EXPECT_EQ(taken[0].seatMessages->messages[1].text, L"g");
}

TEST(ReplyInbox, PastTheBoundTheOldestSeatsMakeRoomWhileWaitingSeatsStillJoin) {
  ReplyInbox inbox;
  ServiceReply settings;  // a reply of the console's own request waits before the seats
  settings.command = CMD_QUERY_SYSSET;
  inbox.Push(std::move(settings));
  for (DWORD seat = 1; seat < ReplyInbox::kMostWaiting; ++seat) inbox.Push(Call(seat, L"x"));
  EXPECT_FALSE(inbox.Push(Call(ReplyInbox::kMostWaiting, L"x")));  // seat 1 goes
  inbox.Push(Call(7, L"again"));                                   // waits already: joins
  EXPECT_FALSE(inbox.Push(SeatsGone({2})));                        // seat 2 goes
  EXPECT_EQ(inbox.DroppedCount(), 2u);
  inbox.Push(Call(1, L"again"));  // its entry went: a new one, and seat 3 goes
  EXPECT_EQ(inbox.DroppedCount(), 3u);

  bool more = false;
  const auto taken = inbox.Take(ReplyInbox::kMostWaiting, more);
  EXPECT_FALSE(more);
  ASSERT_EQ(taken.size(), ReplyInbox::kMostWaiting);
  EXPECT_EQ(taken[0].command, static_cast<DWORD>(CMD_QUERY_SYSSET));
  EXPECT_EQ(taken[1].seatMessages->ipv4, 4u);
  EXPECT_EQ(taken[4].seatMessages->ipv4, 7u);
  EXPECT_EQ(taken[4].seatMessages->count, 2);
  EXPECT_EQ(taken[taken.size() - 2].offlineSeats, std::vector<DWORD>{2});
  EXPECT_EQ(taken.back().seatMessages->ipv4, 1u);
}

}  // namespace
