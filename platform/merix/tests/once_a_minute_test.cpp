#include "once_a_minute.h"

#include <gtest/gtest.h>

using merix_internal::OnceAMinute;

namespace {

// The first line is written at once, the next only once a minute has passed since it.
TEST(OnceAMinuteTest, ALineIsWrittenAtOnceThenOnceAMinute) {
  const OnceAMinute::Clock::time_point first{std::chrono::hours(1)};
  OnceAMinute lines;
  EXPECT_TRUE(lines.Admit(first));
  EXPECT_FALSE(lines.Admit(first));
  EXPECT_FALSE(lines.Admit(first + OnceAMinute::kInterval - std::chrono::seconds(1)));
  EXPECT_TRUE(lines.Admit(first + OnceAMinute::kInterval));
  EXPECT_FALSE(lines.Admit(first + OnceAMinute::kInterval + std::chrono::seconds(59)));
}

}  // namespace
