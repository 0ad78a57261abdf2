#include "buffer_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using merix_internal::BufferAccount;
using merix_internal::BufferBudget;

namespace {

constexpr size_t kAllowance = BufferAccount::kAllowance;
using Clock = BufferBudget::Clock;
const Clock::time_point kHoldsBegin = Clock::time_point(std::chrono::hours(1));

// Counts how often its account was asked to give way, from whichever thread asked.
class CountingOwner : public BufferAccount::Owner {
 public:
  void GiveWay() override { ++asked; }
  std::atomic<int> asked{0};
};

// One account's holds in turn against a budget: whether each is granted, and what the budget has
// lent after it.
struct HoldStep {
  size_t hold;
  bool granted;
  size_t used;
};

struct HoldCase {
  const char* what;
  size_t budget;
  std::vector<HoldStep> steps;
};

class BufferBudgetCases : public testing::TestWithParam<HoldCase> {};

TEST_P(BufferBudgetCases, OnlyWhatAConnectionHoldsBeyondItsAllowanceIsTakenFromTheBudget) {
  const HoldCase& c = GetParam();
  BufferBudget budget(c.budget);
  {
    CountingOwner owner;
    BufferAccount account(budget, owner);
    for (const HoldStep& step : c.steps) {
      EXPECT_EQ(account.Hold(step.hold), step.granted) << c.what << ", holding " << step.hold;
      EXPECT_EQ(budget.Used(), step.used) << c.what << ", holding " << step.hold;
      EXPECT_EQ(account.Charged(), step.used) << c.what;
    }
  }
  EXPECT_EQ(budget.Used(), 0u) << c.what << ": a closed connection gives everything back";
}

INSTANTIATE_TEST_SUITE_P(
    Holds, BufferBudgetCases,
    testing::Values(
        HoldCase{"within the allowance", 0, {{kAllowance, true, 0}, {1, true, 0}}},
        HoldCase{"growth beyond it", 10000, {{kAllowance + 100, true, 100}, {kAllowance + 10000, true, 10000}}},
        HoldCase{"growth past the budget changes nothing",
                 10000,
                 {{kAllowance + 6000, true, 6000}, {kAllowance + 10001, false, 6000}}},
        HoldCase{"shrinking gives back", 10000, {{kAllowance + 9000, true, 9000}, {kAllowance + 10, true, 10}}},
        HoldCase{"back to nothing", 10000, {{kAllowance + 9000, true, 9000}, {0, true, 0}}}));

TEST(BufferBudget, ConnectionsShareOneBudget) {
  BufferBudget budget(10000);
  CountingOwner firstOwner, secondOwner;
  BufferAccount first(budget, firstOwner), second(budget, secondOwner);
  EXPECT_TRUE(first.Hold(kAllowance + 7000));
  EXPECT_FALSE(second.Hold(kAllowance + 4000));
  EXPECT_TRUE(second.Hold(kAllowance + 3000));  // a newcomer's small packages need none of it
  EXPECT_TRUE(second.Hold(kAllowance));
  EXPECT_TRUE(first.Hold(0));
  EXPECT_TRUE(second.Hold(kAllowance + 10000));
  EXPECT_EQ(budget.Used(), 10000u);
}

// Accounts A, B, C... of one budget of 10,000 bytes charge what they hold beyond their allowance
// in turn, at milliseconds from a start: whether each is granted, which accounts are asked to give
// way for it, and what the budget has lent to those keeping their charges and what those giving
// way still hold after it. Known accounts alone may hold the reserve, and make the others give way.
struct GiveWayStep {
  char account;
  size_t charge;
  int atMilliseconds;
  bool granted;
  const char* givingWay;
  size_t used;
  size_t givingBack;
};

struct GiveWayCase {
  const char* what;
  std::vector<GiveWayStep> steps;
  size_t reserve = 0;      // of the budget, the known accounts' alone
  const char* known = "";  // the accounts of addresses the service knows
};

void PrintTo(const GiveWayCase& c, std::ostream* out) { *out << c.what; }

class BufferBudgetGiveWayCases : public testing::TestWithParam<GiveWayCase> {};

TEST_P(BufferBudgetGiveWayCases, TheLongestHolderPastASecondGivesWayToANewcomer) {
  const GiveWayCase& c = GetParam();
  constexpr size_t kBudget = 10000;
  constexpr size_t kAccounts = 4;
  BufferBudget budget(kBudget, c.reserve);
  CountingOwner owners[kAccounts];
  std::vector<std::unique_ptr<BufferAccount>> accounts;
  for (size_t i = 0; i < kAccounts; ++i)
    accounts.push_back(
        std::make_unique<BufferAccount>(budget, owners[i], std::strchr(c.known, char('A' + i)) != nullptr));
  for (const GiveWayStep& step : c.steps) {
    const std::string where = std::string(c.what) + ", " + step.account + " charging " + std::to_string(step.charge) +
                              " at " + std::to_string(step.atMilliseconds) + " ms";
    int askedBefore[kAccounts];
    for (size_t i = 0; i < kAccounts; ++i) askedBefore[i] = owners[i].asked;
    const Clock::time_point now = kHoldsBegin + std::chrono::milliseconds(step.atMilliseconds);
    EXPECT_EQ(accounts[step.account - 'A']->Hold(kAllowance + step.charge, now), step.granted) << where;

    std::string givingWay;
    size_t charged = 0;
    for (size_t i = 0; i < kAccounts; ++i) {
      if (owners[i].asked > askedBefore[i]) givingWay += char('A' + i);
      EXPECT_LE(owners[i].asked, 1) << where << ": a holder giving way is asked once";
      charged += accounts[i]->Charged();
    }
    EXPECT_EQ(givingWay, step.givingWay) << where;
    EXPECT_EQ(budget.Used(), step.used) << where;
    EXPECT_EQ(budget.GivingBack(), step.givingBack) << where;
    EXPECT_EQ(charged, budget.Used() + budget.GivingBack()) << where << ": what all hold";
  }
  accounts.clear();
  EXPECT_EQ(budget.Used() + budget.GivingBack(), 0u) << c.what << ": closed connections give everything back";
}

INSTANTIATE_TEST_SUITE_P(
    GiveWay, BufferBudgetGiveWayCases,
    testing::Values(GiveWayCase{"the longest holder past a second gives way and the needer takes its room at once",
                                {{'A', 6000, 0, true, "", 6000, 0},
                                 {'B', 4000, 100, true, "", 10000, 0},
                                 {'C', 3000, 1500, true, "A", 7000, 6000},
                                 {'A', 0, 1600, true, "", 7000, 0}}},
                    GiveWayCase{"none that has held for less than a second",
                                {{'A', 6000, 0, true, "", 6000, 0},
                                 {'B', 4000, 100, true, "", 10000, 0},
                                 {'C', 3000, 999, false, "", 10000, 0}}},
                    GiveWayCase{"as many as the need takes, the longest holders first",
                                {{'A', 3000, 0, true, "", 3000, 0},
                                 {'B', 3000, 100, true, "", 6000, 0},
                                 {'C', 4000, 200, true, "", 10000, 0},
                                 {'D', 5000, 1500, true, "AB", 9000, 6000}}},
                    GiveWayCase{"none for a need that those past a second cannot meet",
                                {{'A', 3000, 0, true, "", 3000, 0},
                                 {'B', 7000, 900, true, "", 10000, 0},
                                 {'C', 5000, 1500, false, "", 10000, 0}}},
                    GiveWayCase{"counted from when the charge last rose from zero",
                                {{'A', 2000, 0, true, "", 2000, 0},
                                 {'A', 6000, 900, true, "", 6000, 0},
                                 {'B', 3000, 1000, true, "", 9000, 0},
                                 {'B', 0, 1100, true, "", 6000, 0},
                                 {'B', 4000, 1200, true, "", 10000, 0},
                                 {'C', 3000, 1800, true, "A", 7000, 6000},
                                 {'D', 7000, 2100, false, "", 7000, 6000}}},
                    GiveWayCase{"never the needer itself, and what it took from a pledge counts anew",
                                {{'A', 6000, 0, true, "", 6000, 0},
                                 {'B', 4000, 100, true, "", 10000, 0},
                                 {'A', 7000, 1500, true, "B", 7000, 4000},
                                 {'B', 0, 1600, true, "", 7000, 0},
                                 {'C', 4000, 2000, false, "", 7000, 0}}},
                    GiveWayCase{"a holder giving way is not chosen twice",
                                {{'A', 10000, 0, true, "", 10000, 0},
                                 {'B', 3000, 1500, true, "A", 3000, 10000},
                                 {'C', 8000, 1600, false, "", 3000, 10000}}},
                    GiveWayCase{"what those giving way still hold stays within the budget",
                                {{'A', 10000, 0, true, "", 10000, 0},
                                 {'B', 10000, 1500, true, "A", 10000, 10000},
                                 {'C', 5000, 2600, false, "", 10000, 10000},
                                 {'A', 0, 2700, true, "", 10000, 0},
                                 {'C', 5000, 2700, true, "B", 5000, 10000}}},
                    GiveWayCase{"one giving way grows no more and gives back as it shrinks",
                                {{'A', 10000, 0, true, "", 10000, 0},
                                 {'B', 5000, 1500, true, "A", 5000, 10000},
                                 {'A', 12000, 1600, false, "", 5000, 10000},
                                 {'A', 4000, 1700, true, "", 5000, 4000},
                                 {'A', 0, 1800, true, "", 5000, 0}}},
                    GiveWayCase{"the others never hold the reserve",
                                {{'A', 6000, 0, true, "", 6000, 0},
                                 {'B', 1, 0, false, "", 6000, 0},
                                 {'D', 4000, 0, true, "", 10000, 0},
                                 {'A', 0, 100, true, "", 4000, 0},
                                 {'B', 6001, 200, false, "", 4000, 0},
                                 {'B', 6000, 200, true, "", 10000, 0}},
                                4000,
                                "D"},
                    GiveWayCase{"a known account takes from the others past a second, never they from it",
                                {{'D', 4000, 0, true, "", 4000, 0},
                                 {'A', 6000, 0, true, "", 10000, 0},
                                 {'D', 6000, 1500, true, "A", 6000, 6000},
                                 {'A', 0, 1600, true, "", 6000, 0},
                                 {'B', 4000, 3000, true, "", 10000, 0},
                                 {'C', 1000, 3500, false, "", 10000, 0}},
                                4000,
                                "D"}));

// Threads whose connections grow, shrink and close at random, each on its own clock, and close at
// once those asked to give way: the budget never lends more than it has, those giving way never
// hold more than it, and everything comes back.
TEST(BufferBudget, ThreadsThatTakeFromEachOtherStayWithinTheBound) {
  constexpr size_t kBudget = 64 * 1024;
  constexpr int kThreads = 4;
  BufferBudget budget(kBudget);
  std::atomic<bool> beyondBound{false};
  std::atomic<int> gaveWay{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      constexpr int kConnections = 8;
      std::mt19937 random(t);
      CountingOwner owners[kConnections];
      std::optional<BufferAccount> accounts[kConnections];
      Clock::time_point now = kHoldsBegin;
      for (int step = 0; step < 3000; ++step) {
        now += std::chrono::milliseconds(random() % 20);
        const int i = static_cast<int>(random() % kConnections);
        if (owners[i].asked > 0) ++gaveWay;
        if (!accounts[i] || owners[i].asked > 0) {
          accounts[i].reset();  // closed: a new connection in its place
          owners[i].asked = 0;
          accounts[i].emplace(budget, owners[i]);
        }
        const bool closes = random() % 8 == 0;
        accounts[i]->Hold(closes ? 0 : random() % (kBudget / 2), now);
        if (budget.Used() > kBudget || budget.GivingBack() > kBudget) beyondBound = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(beyondBound);
  EXPECT_GT(gaveWay, 0);
  EXPECT_EQ(budget.Used() + budget.GivingBack(), 0u);
}

}  // namespace
