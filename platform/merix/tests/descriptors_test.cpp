#include "descriptor_pool.h"

#include <merix/descriptors.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <vector>

namespace {

// Lowers this process's soft limit for a test and puts it back after.
class DescriptorsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0); }
  void TearDown() override {
    setrlimit(RLIMIT_NOFILE, &saved);
    AfxSetNetModuleCount(1);
  }
  void SetSoftLimit(rlim_t soft) {
    rlimit limit = saved;
    limit.rlim_cur = soft;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  rlimit saved{};
};

TEST_F(DescriptorsTest, TheSoftLimitIsRaisedToTheHardLimit) {
  if (saved.rlim_max < 600) GTEST_SKIP() << "a hard limit this low leaves nothing to raise to";
  SetSoftLimit(500);
  const DescriptorLimit limit = AfxRaiseDescriptorLimit();
  EXPECT_EQ(limit.before, 500u);
  rlimit now{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(now.rlim_cur, saved.rlim_max);
  EXPECT_EQ(limit.now, static_cast<size_t>(now.rlim_cur));
}

TEST(Descriptors, TheOwnReserveIsASixteenthOfTheLimitAtLeast256) {
  const struct { size_t limit, reserve; } cases[] = {{1024, 256}, {4096, 256}, {20000, 1250}, {1048576, 65536}};
  for (const auto& c : cases) EXPECT_EQ(AfxOwnDescriptorReserve(c.limit), c.reserve) << c.limit;
}

// Each module may always hold its floor, a share of half the pool; the other half goes to
// whichever takes it first. Cases: the pool, the modules, what each holds, and whether the first
// may take one more.
TEST(DescriptorPool, EachModuleKeepsItsFloorAndBorrowsBeyondItWhileTheRestIsFree) {
  const struct {
    const char* what;
    size_t available, modules;
    std::vector<size_t> held;
    bool first;
    size_t most;
  } cases[] = {
      {"one module takes it all", 100, 1, {99}, true, 100},
      {"one module at the end", 100, 1, {100}, false, 100},
      {"the other idle: three quarters", 100, 2, {74, 0}, true, 75},
      {"the other's floor is kept", 100, 2, {75, 0}, false, 75},
      {"the other borrows", 100, 2, {40, 60}, false, 75},
      {"below its floor while the other borrows", 100, 2, {20, 75}, true, 75},
      {"more modules than told", 100, 1, {40, 0, 10}, true, 68},
  };
  for (const auto& c : cases) {
    merix_internal::DescriptorPool pool(c.available, c.modules, 0);
    std::vector<int> members;
    for (size_t held : c.held) {
      members.push_back(pool.Join(nullptr));
      for (size_t i = 0; i < held; ++i) pool.TakeOne(members.back());
    }
    EXPECT_EQ(pool.TakeOne(members.front()), c.first) << c.what;
    EXPECT_EQ(pool.Most(), c.most) << c.what;
  }
}

// With the pool full, a module holding less takes a place back from the module holding the most
// beyond its floor, if that one still holds as many after giving it and gives way; the newcomer's
// descriptor comes from the overdraft.
TEST(DescriptorPool, AModuleHoldingLessTakesAPlaceBackFromTheOneHoldingMost) {
  const struct {
    const char* what;
    size_t taker, giver;
    bool givesWay, asked, takenBack;
  } cases[] = {
      {"the other borrows and gives way", 25, 75, true, true, true},
      {"the other borrows and its addresses do not give way", 25, 75, false, true, false},
      {"the other holds as many after", 49, 51, true, true, true},
      {"the other would hold fewer after", 50, 50, true, false, false},
      {"the other within its floor", 10, 25, true, false, false},
  };
  for (const auto& c : cases) {
    merix_internal::DescriptorPool pool(100, 2, 10);
    int asked = 0;
    size_t newcomerHeldAsked = 0;
    const int taker = pool.Join(nullptr);
    const int giver = pool.Join([&](size_t newcomerHeld, DWORD) {
      ++asked;
      newcomerHeldAsked = newcomerHeld;
      return c.givesWay;
    });
    for (size_t i = 0; i < c.taker; ++i) pool.TakeOne(taker);
    for (size_t i = 0; i < c.giver; ++i) pool.TakeOne(giver);
    ASSERT_TRUE(pool.TakeOverdraft(taker, true)) << c.what;  // the newcomer's, while the pool is full
    EXPECT_EQ(pool.TakeBack(taker, 3, 0), c.takenBack) << c.what;
    EXPECT_EQ(asked, c.asked ? 1 : 0) << c.what;
    if (c.asked) {
      EXPECT_EQ(newcomerHeldAsked, 3u) << c.what;
    }
  }
}

// The overdraft bounds what newcomers hold beyond the pool while the connections closed for them
// are still open; each socket's descriptor goes back once it is closed.
TEST(DescriptorPool, NewcomersBeyondTheFullPoolHoldNoMoreThanTheOverdraft) {
  merix_internal::DescriptorPool pool(100, 1, 10);
  const int member = pool.Join(nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.TakeOne(member));
  EXPECT_FALSE(pool.TakeOne(member));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(pool.TakeOverdraft(member, true));
  EXPECT_FALSE(pool.TakeOverdraft(member, true));
  pool.GiveOne(member);  // a closed connection's socket is closed
  EXPECT_TRUE(pool.TakeOverdraft(member, true));
  EXPECT_FALSE(pool.TakeOne(member));
}

// Newcomers of a crowd, whose addresses hold more than a seat's or the console's few links, take a
// quarter of the overdraft: the rest stays for seats and the console while the crowd swaps places
// among itself, even when each address of the crowd has just come and holds few.
TEST(DescriptorPool, ACrowdsNewcomersLeaveThreeQuartersOfTheOverdraftToSeats) {
  merix_internal::DescriptorPool pool(100, 1, 16);
  const int member = pool.Join(nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.TakeOne(member));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.TakeOverdraft(member, false));
  EXPECT_FALSE(pool.TakeOverdraft(member, false));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(pool.TakeOverdraft(member, true));
  EXPECT_FALSE(pool.TakeOverdraft(member, true));
}

}  // namespace
