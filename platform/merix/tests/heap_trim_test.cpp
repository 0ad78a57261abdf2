#include "heap_trim.h"

#include <gtest/gtest.h>

using merix_internal::HeapTrim;

namespace {

const HeapTrim::Clock::time_point kTrimStart{std::chrono::hours(1)};

void Close(HeapTrim& trim, size_t count) {
  for (size_t i = 0; i < count; ++i) trim.ConnectionClosed();
}

// A trim waits for a crowd to have come and gone: not for a few closes, not while the crowd
// still churns, once in the first quiet window after it, and not again until another crowd.
TEST(HeapTrimTest, TrimsOnceInTheFirstQuietWindowAfterACrowd) {
  int trims = 0;
  HeapTrim trim([&] { ++trims; });
  auto now = kTrimStart;
  const auto look = [&] { return trim.Look(now += HeapTrim::kWindow); };

  Close(trim, HeapTrim::kQuietClosesPerWindow);
  EXPECT_FALSE(look());  // too few to be worth it
  Close(trim, HeapTrim::kClosesWorthIt);
  EXPECT_FALSE(look());  // still churning
  Close(trim, HeapTrim::kQuietClosesPerWindow + 1);
  EXPECT_FALSE(look());
  EXPECT_EQ(trims, 0);

  EXPECT_FALSE(trim.Look(now + HeapTrim::kWindow / 2));  // a window not yet whole tells nothing
  Close(trim, 10);
  EXPECT_TRUE(look());
  EXPECT_EQ(trims, 1);
  EXPECT_FALSE(look());
  Close(trim, HeapTrim::kQuietClosesPerWindow);
  EXPECT_FALSE(look());
  EXPECT_EQ(trims, 1);
}

}  // namespace
