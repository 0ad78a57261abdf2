#include "address_record.h"
#include "connect_counts.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <vector>

using merix_internal::AddressRecord;
using merix_internal::ConnectCounts;

namespace {

constexpr DWORD kCrowd = 0x0700007F, kDesk = 0x0200007F;  // 127.0.0.7, 127.0.0.2
const AddressRecord::Clock::time_point kStart{std::chrono::hours(1)};

// Of the addresses asked about, those in the set as it is when asked.
AddressRecord::HoldingAll Holding(const std::set<DWORD>& full) {
  return [&full](std::span<const DWORD> asked) {
    std::vector<DWORD> holding;
    for (const DWORD ipv4 : asked)
      if (full.contains(ipv4)) holding.push_back(ipv4);
    return holding;
  };
}

// An address is a crowd's from its first refusal and gated at its eighth, not before; it leaves
// the gate only once it holds fewer and has been gated a second, and the crowd a minute after its
// last refusal.
TEST(AddressRecordTest, AnAddressIsACrowdsAtOnceAndGatedAtItsEighthRefusalUntilItHoldsFewer) {
  AddressRecord record;
  std::set<DWORD> holdingAll{kCrowd, kDesk};
  const AddressRecord::HoldingAll holdsAll = Holding(holdingAll);
  EXPECT_TRUE(record.Refused(kDesk, kStart).crowd);
  for (int i = 1; i < AddressRecord::kRefusalsBeforeGated; ++i) EXPECT_FALSE(record.Refused(kCrowd, kStart).gated);
  EXPECT_TRUE(record.Refused(kCrowd, kStart).gated);
  EXPECT_EQ(record.Gated(), std::vector<DWORD>{kCrowd});
  EXPECT_EQ(record.Crowd(), (std::vector<DWORD>{kCrowd, kDesk}));  // the one refused last first

  holdingAll.clear();
  EXPECT_FALSE(record.Look(holdsAll, kStart + std::chrono::milliseconds(500)).gated);  // not a second yet
  EXPECT_TRUE(record.Look(holdsAll, kStart + AddressRecord::kGatedAtLeast).gated);
  EXPECT_TRUE(record.Gated().empty());
  // Holding fewer, it counts anew.
  for (int i = 1; i < AddressRecord::kRefusalsBeforeGated; ++i)
    EXPECT_FALSE(record.Refused(kCrowd, kStart + std::chrono::seconds(2)).gated);

  EXPECT_TRUE(record.Look(holdsAll, kStart + AddressRecord::kRemembered).crowd);
  EXPECT_EQ(record.Crowd(), std::vector<DWORD>{kCrowd});  // refused again meanwhile
  EXPECT_TRUE(record.Look(holdsAll, kStart + std::chrono::seconds(2) + AddressRecord::kRemembered).crowd);
  EXPECT_TRUE(record.Empty());
}

// Refusals are counted to the mark and no further: an address refused for hours is gated once.
TEST(AddressRecordTest, AnAddressRefusedPastAnyCountIsGatedOnce) {
  AddressRecord record;
  int gated = 0;
  for (int i = 0; i < 100000; ++i) gated += record.Refused(kCrowd, kStart).gated;
  EXPECT_EQ(gated, 1);
  EXPECT_EQ(record.Gated(), std::vector<DWORD>{kCrowd});
}

// Past the most it keeps, the address refused longest ago goes, gated or not.
TEST(AddressRecordTest, TheRecordKeepsTheAddressesRefusedLast) {
  AddressRecord record;
  for (int i = 0; i < AddressRecord::kRefusalsBeforeGated; ++i) record.Refused(kCrowd, kStart);
  for (DWORD i = 0; i + 1 < AddressRecord::kMostAddresses; ++i) record.Refused(0x0A000000 + i, kStart);
  EXPECT_EQ(record.Crowd().size(), AddressRecord::kMostAddresses);
  EXPECT_EQ(record.Crowd().back(), kCrowd);
  const AddressRecord::Changed changed = record.Refused(kDesk, kStart);
  EXPECT_TRUE(changed.crowd && changed.gated);
  EXPECT_EQ(record.Crowd().size(), AddressRecord::kMostAddresses);
  EXPECT_EQ(record.Crowd().front(), kDesk);
  EXPECT_TRUE(record.Gated().empty());
}

// Each look asks once, about the addresses whose holding counts: the gated, and those refused since
// they last held fewer; with none of them it asks nothing.
TEST(AddressRecordTest, ALookAsksOnceAboutTheAddressesWhoseHoldingCounts) {
  constexpr DWORD kSeat = 0x0800007F;  // 127.0.0.8
  AddressRecord record;
  for (int i = 0; i < AddressRecord::kRefusalsBeforeGated; ++i) record.Refused(kCrowd, kStart);
  record.Refused(kDesk, kStart);
  record.Refused(kSeat, kStart);
  std::vector<std::set<DWORD>> asked;
  const std::set<DWORD> holdingAll{kCrowd, kDesk};
  const auto ask = [&](std::span<const DWORD> addresses) {
    asked.emplace_back(addresses.begin(), addresses.end());
    return Holding(holdingAll)(addresses);
  };
  const auto later = [](int seconds) { return kStart + std::chrono::seconds(seconds); };
  record.Look(ask, later(1));
  record.Look(ask, later(2));  // the seat held fewer: its count began anew
  EXPECT_EQ(asked, (std::vector<std::set<DWORD>>{{kCrowd, kDesk, kSeat}, {kCrowd, kDesk}}));
  EXPECT_EQ(record.Gated(), std::vector<DWORD>{kCrowd});

  AddressRecord quiet;
  quiet.Refused(kSeat, kStart);
  const std::set<DWORD> none;
  quiet.Look(Holding(none), later(1));
  asked.clear();
  quiet.Look(ask, later(2));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(quiet.Crowd(), std::vector<DWORD>{kSeat});
}

// An address that stormed is a crowd's for a minute after its last storm and never gated, however
// often it storms.
TEST(AddressRecordTest, AnAddressThatStormedIsACrowdsButNeverGated) {
  AddressRecord record;
  const std::set<DWORD> holdingAll{kCrowd};
  const AddressRecord::HoldingAll holdsAll = Holding(holdingAll);
  EXPECT_TRUE(record.Stormed(kCrowd, kStart).crowd);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(record.Stormed(kCrowd, kStart).gated);
  EXPECT_TRUE(record.Gated().empty());
  EXPECT_EQ(record.Crowd(), std::vector<DWORD>{kCrowd});
  EXPECT_FALSE(record.Look(holdsAll, kStart + AddressRecord::kRemembered / 2).crowd);
  EXPECT_FALSE(record.Stormed(kCrowd, kStart + AddressRecord::kRemembered / 2).crowd);  // once more, remembered anew
  EXPECT_FALSE(record.Look(holdsAll, kStart + AddressRecord::kRemembered).crowd);
  EXPECT_TRUE(record.Look(holdsAll, kStart + AddressRecord::kRemembered * 3 / 2).crowd);
  EXPECT_TRUE(record.Empty());
}

// An address is told once a window, as it connects one time more than a seat does; the count
// starts anew each window, and a window counts a bounded number of addresses.
TEST(ConnectCountsTest, AnAddressIsToldOnceAWindowAsItConnectsMoreThanASeatDoes) {
  struct Case {
    const char* what;
    int connects;
    int told;
  };
  const Case cases[] = {
      {"a seat's few", ConnectCounts::kMostByASeat, 0},
      {"one more", ConnectCounts::kMostByASeat + 1, 1},
      {"a storm", 1000, 1},
  };
  for (const Case& c : cases) {
    ConnectCounts counts;
    int told = 0;
    for (int i = 0; i < c.connects; ++i) told += counts.Connected(kCrowd, kStart);
    EXPECT_EQ(told, c.told) << c.what;
  }

  ConnectCounts counts;
  for (uint32_t i = 0; i < ConnectCounts::kMostByASeat; ++i) counts.Connected(kCrowd, kStart);
  EXPECT_FALSE(counts.Connected(kCrowd, kStart + ConnectCounts::kWindow));  // the window's first
  for (DWORD i = 0; i + 1 < ConnectCounts::kMostAddresses; ++i)
    counts.Connected(0x0A000000 + i, kStart + ConnectCounts::kWindow);
  bool told = false;
  for (uint32_t i = 0; i <= ConnectCounts::kMostByASeat; ++i)
    told |= counts.Connected(kDesk, kStart + ConnectCounts::kWindow);
  EXPECT_FALSE(told);  // the window is full
  for (uint32_t i = 1; i <= ConnectCounts::kMostByASeat; ++i)
    told |= counts.Connected(kCrowd, kStart + ConnectCounts::kWindow);
  EXPECT_TRUE(told);  // counted from before it was full
}

}  // namespace
