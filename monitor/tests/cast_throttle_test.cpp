#include <monitor/cast_throttle.h>

#include <win/clock.h>

#include <gtest/gtest.h>

class CastThrottleTest : public ::testing::Test {
 protected:
  void TearDown() override { ClockSetOffset(0); }
};

TEST_F(CastThrottleTest, OnePassEveryFifteenWholeSeconds) {
  // Start on a whole second so that the steps below land on exact seconds.
  ClockSetOffset(0);
  ClockAdvance(1000 - ClockNowMilliseconds() % 1000);
  const LONGLONG start = ClockNowSeconds();
  CastThrottle throttle(start);
  int wait = -1;
  EXPECT_TRUE(throttle.CheckCastInterval(wait));  // the first request after start

  struct Step {
    LONGLONG afterAccepted;
    bool passes;
    int wait;
  };
  const Step steps[] = {{10, false, 5}, {15, false, 0}, {16, true, -1}, {20, false, 11}};
  for (const Step& step : steps) {
    ClockAdvance((start + step.afterAccepted - ClockNowSeconds()) * 1000);
    wait = -1;
    EXPECT_EQ(throttle.CheckCastInterval(wait), step.passes) << step.afterAccepted;
    EXPECT_EQ(wait, step.wait) << step.afterAccepted;
  }
}
