#include "buffer_budget.h"

#include <gtest/gtest.h>

#include <vector>

using merix_internal::BufferAccount;
using merix_internal::BufferBudget;

namespace {

constexpr size_t kAllowance = BufferAccount::kAllowance;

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
    BufferAccount account(budget);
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
  BufferAccount first(budget), second(budget);
  EXPECT_TRUE(first.Hold(kAllowance + 7000));
  EXPECT_FALSE(second.Hold(kAllowance + 4000));
  EXPECT_TRUE(second.Hold(kAllowance + 3000));  // a newcomer's small packages need none of it
  EXPECT_TRUE(second.Hold(kAllowance));
  EXPECT_TRUE(first.Hold(0));
  EXPECT_TRUE(second.Hold(kAllowance + 10000));
  EXPECT_EQ(budget.Used(), 10000u);
}

}  // namespace
