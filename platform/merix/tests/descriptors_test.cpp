#include <merix/descriptors.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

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

TEST_F(DescriptorsTest, ModulesShareWhatTheProcessMayOpenBeyondItsReserve) {
  const struct {
    rlim_t soft;
    size_t modules;
    size_t share;
  } cases[] = {
      {1000, 1, 1000 - kOwnDescriptorReserve},
      {1000, 2, (1000 - kOwnDescriptorReserve) / 2},
      {kOwnDescriptorReserve, 2, 1},
      {10, 1, 1},
  };
  for (const auto& c : cases) {
    if (saved.rlim_max < c.soft) continue;
    SetSoftLimit(c.soft);
    AfxSetNetModuleCount(c.modules);
    EXPECT_EQ(AfxNetModuleConnectionShare(), c.share) << c.soft << " for " << c.modules;
  }
}

}  // namespace
