#include "loop_chooser.h"

#include <gtest/gtest.h>

#include <vector>

using merix_internal::LoopChooser;

namespace {

using Clock = LoopChooser::Clock;
using std::chrono::milliseconds;

const Clock::time_point kStart = Clock::time_point(std::chrono::hours(1));

// A loop's state for a case: its connections, its busy time over the first sample and whether it
// is in a batch, and since how long.
struct LoopState {
  size_t connections;
  milliseconds busy;
  std::optional<milliseconds> inBatchFor = {};
};

struct Case {
  const char* what;
  std::vector<LoopState> loops;
  size_t chosen;
};

class LoopChooserCases : public testing::TestWithParam<Case> {};

TEST_P(LoopChooserCases, NewConnectionsGoToTheFirstLoopWithRoomAndTimeToSpare) {
  const Case& c = GetParam();
  LoopChooser chooser(c.loops.size(), kStart);
  // The busy shares are taken over one sample's time, then the batches are seen as they are now.
  const Clock::time_point now = kStart + LoopChooser::kSampleEvery;
  std::vector<LoopChooser::Load> loads;
  for (const LoopState& loop : c.loops) {
    std::optional<Clock::time_point> since;
    if (loop.inBatchFor) since = now - *loop.inBatchFor;
    loads.push_back({loop.connections, loop.busy, since});
  }
  EXPECT_EQ(chooser.Choose(loads, now), c.chosen) << c.what;
}

constexpr size_t kFull = LoopChooser::kShare;
const milliseconds kIdle(0);
constexpr milliseconds kHeld = LoopChooser::kHeldAfter;

INSTANTIATE_TEST_SUITE_P(
    Loads, LoopChooserCases,
    testing::Values(
        Case{"all idle: the first", {{0, kIdle}, {0, kIdle}, {0, kIdle}}, 0},
        Case{"the first with room", {{kFull - 1, kIdle}, {0, kIdle}}, 0},
        Case{"the first full", {{kFull, kIdle}, {0, kIdle}, {0, kIdle}}, 1},
        Case{"the first in a batch not long yet", {{5, milliseconds(10), kHeld - milliseconds(1)}, {0, kIdle}}, 0},
        Case{"the first held by a long batch", {{5, milliseconds(10), kHeld}, {0, kIdle}}, 1},
        Case{"the first busy most of the time", {{5, milliseconds(60)}, {5, milliseconds(40)}}, 1},
        Case{"all full: the fewest connections", {{kFull + 9, kIdle}, {kFull + 2, kIdle}, {kFull + 5, kIdle}}, 1},
        Case{"all busy: the fewest connections",
             {{30, milliseconds(90)}, {20, milliseconds(70)}, {25, milliseconds(80)}},
             1},
        Case{"the fewest held: the fewest of the others",
             {{kFull + 9, kIdle}, {kFull, kIdle, kHeld}, {kFull + 5, kIdle}},
             2},
        Case{"all held: the fewest connections", {{3, kIdle, kHeld}, {2, kIdle, kHeld}}, 1}));

TEST(LoopChooser, BusySharesAreTakenAnewEachSampleAndNotBetween) {
  LoopChooser chooser(2, kStart);
  const auto at = [](milliseconds after) { return kStart + after; };
  // The first loop was busy for the whole first sample: it takes no new connection until a later
  // sample finds it with time to spare.
  std::vector<LoopChooser::Load> loads{{1, milliseconds(100), {}}, {0, milliseconds(0), {}}};
  EXPECT_EQ(chooser.Choose(loads, at(milliseconds(100))), 1u);
  loads[0].busy = milliseconds(110);
  EXPECT_EQ(chooser.Choose(loads, at(milliseconds(150))), 1u);
  EXPECT_EQ(chooser.Choose(loads, at(milliseconds(200))), 0u);
}

}  // namespace
