/*
 * Fills a 100-byte queue exactly, overfills it, makes room with one Pop and overfills it again,
 * then checks which packets survive and how often the log reports drops.
 */
#include <gtest/gtest.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <net/testing/log_file.h>

#include "../src/packet_queue.h"

namespace {

TEST(PacketQueue, HoldsABoundedNumberOfBytesAndDropsTheSurplus) {
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"seatqueue");
  PacketQueue queue(100);
  EXPECT_TRUE(queue.Push(std::vector<BYTE>(60, 1)));
  EXPECT_TRUE(queue.Push(std::vector<BYTE>(40, 2)));
  // 60 + 40 already reach the limit of 100, so even one byte is refused.
  EXPECT_FALSE(queue.Push(std::vector<BYTE>(1, 3)));
  EXPECT_FALSE(queue.Push(std::vector<BYTE>(200, 4)));
  ASSERT_NE(nullptr, queue.Pop());
  EXPECT_TRUE(queue.Push(std::vector<BYTE>(60, 5))) << "taking a packet makes room again";
  // Again full at 40 + 60; this refusal begins the second run of drops.
  EXPECT_FALSE(queue.Push(std::vector<BYTE>(1, 6)));
  std::vector<BYTE> firsts;
  while (auto packet = queue.Pop()) firsts.push_back(packet->front());
  EXPECT_EQ((std::vector<BYTE>{2, 5}), firsts);
  AfxLogClose(&log);
  // One line for each run of drops, not one per package.
  EXPECT_EQ(2, Occurrences(ReadLogFile(home, "seatqueue"), "PacketQueue::Push->queue full"));
}

}  // namespace
