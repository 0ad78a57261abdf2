/*
 * Pins down the order in which WaveQueue hands out items, by filling it as the player does and
 * draining it from the front.
 */
#include "../wavelane/wave_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

WaveItem QueuedItem(int level, const char* name) {
  WaveItem item{};
  item.TextLevel = level;
  std::strcpy(item.mainFile, name);
  return item;
}

std::vector<std::string> Drain(WaveQueue& queue) {
  std::vector<std::string> names;
  while (auto item = queue.PopFront()) names.emplace_back(item->mainFile);
  return names;
}

TEST(WaveQueue, EachItemGoesBeforeTheFirstOfItsLevelElseToTheEnd) {
  WaveQueue queue;
  EXPECT_EQ(queue.PopFront(), nullptr);
  // Step by step: a; b a; b a c; b a c d; b a e c d; b a e c d f. Level 7 does not move ahead of
  // lower levels.
  for (const auto& item : {QueuedItem(2, "a"), QueuedItem(2, "b"), QueuedItem(3, "c"), QueuedItem(1, "d"),
                           QueuedItem(3, "e"), QueuedItem(7, "f")}) {
    if (!queue.InsertBeforeSameLevel(item.TextLevel, item)) queue.PushBack(item);
  }
  EXPECT_EQ(queue.Size(), 6u);
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"b", "a", "e", "c", "d", "f"}));
  EXPECT_EQ(queue.Size(), 0u);
}

}  // namespace
