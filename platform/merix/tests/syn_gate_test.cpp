#include "syn_gate.h"

#include <gtest/gtest.h>

#include <set>

using merix_internal::SynGate;

namespace {

constexpr DWORD kCrowd = 0x0700007F, kDesk = 0x0200007F;  // 127.0.0.7, 127.0.0.2
const SynGate::Clock::time_point kStart{std::chrono::hours(1)};

// An address goes on the list at its eighth refusal, not before, and leaves it only once it holds
// fewer and has been on it a second; one not on the list is forgotten as soon as it holds fewer.
TEST(SynGateTest, AnAddressRefusedEightTimesIsClosedUntilItHoldsFewerAndASecondHasPassed) {
  SynGate gate;
  std::set<DWORD> holdingAll{kCrowd, kDesk};
  const auto holdsAll = [&](DWORD ipv4) { return holdingAll.contains(ipv4); };
  EXPECT_FALSE(gate.Refused(kDesk, kStart));
  for (int i = 1; i < SynGate::kRefusalsBeforeClosing; ++i) EXPECT_FALSE(gate.Refused(kCrowd, kStart));
  EXPECT_TRUE(gate.Refused(kCrowd, kStart));
  EXPECT_EQ(gate.Closed(), std::vector<DWORD>{kCrowd});

  holdingAll.clear();
  EXPECT_FALSE(gate.Reopen(holdsAll, kStart + std::chrono::milliseconds(500)));
  EXPECT_EQ(gate.Closed(), std::vector<DWORD>{kCrowd});  // not a second yet
  EXPECT_TRUE(gate.Watching());
  EXPECT_TRUE(gate.Reopen(holdsAll, kStart + SynGate::kClosedAtLeast));
  EXPECT_TRUE(gate.Closed().empty());
  EXPECT_FALSE(gate.Watching());  // the desk's one refusal is forgotten too
}

TEST(SynGateTest, TheFilterHasTwoInstructionsAnAddressUpToItsMost) {
  std::vector<DWORD> many(SynGate::kMostAddresses + 10, kCrowd);
  EXPECT_EQ(SynGate::Program({}).size(), 6u);
  EXPECT_EQ(SynGate::Program({kCrowd, kDesk}).size(), 10u);
  EXPECT_EQ(SynGate::Program(many).size(), 6 + 2 * SynGate::kMostAddresses);
  EXPECT_LE(SynGate::Program(many).size(), size_t{BPF_MAXINSNS});
}

}  // namespace
