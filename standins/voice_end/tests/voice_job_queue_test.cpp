/*
 * These tests check the queue's limit, its order and its wake-ups; the waiting ones run Pop on a
 * second thread while the test pushes or stops.
 */
#include "voice_job_queue.h"

#include <gtest/gtest.h>

#include <future>

namespace {

VoiceJob Words(const std::string& words) {
  VoiceJob job;
  job.words = words;
  return job;
}

TEST(VoiceJobQueue, AFullQueueRefusesTheNewJobAndKeepsTheWaitingOnesInOrder) {
  VoiceJobQueue queue(2);
  EXPECT_TRUE(queue.Push(Words("one")));
  EXPECT_TRUE(queue.Push(Words("two")));
  EXPECT_FALSE(queue.Push(Words("three")));
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Pop()->words, "one");
  // The Pop above brought the queue from two jobs to one, so there is room again.
  EXPECT_TRUE(queue.Push(Words("four")));
  EXPECT_EQ(queue.Pop()->words, "two");
  EXPECT_EQ(queue.Pop()->words, "four");
}

TEST(VoiceJobQueue, ATakerWaitsForTheNextJob) {
  VoiceJobQueue queue(4);
  // The taker may reach Pop before or after the push; the result must be the same either way.
  auto taken = std::async(std::launch::async, [&] { return queue.Pop(); });
  EXPECT_TRUE(queue.Push(Words("late")));
  const std::optional<VoiceJob> job = taken.get();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->words, "late");
}

TEST(VoiceJobQueue, AStopEndsTheWaitAndRefusesFurtherJobs) {
  VoiceJobQueue queue(4);
  auto taken = std::async(std::launch::async, [&] { return queue.Pop(); });
  queue.Stop();
  EXPECT_FALSE(taken.get().has_value());
  EXPECT_FALSE(queue.Push(Words("after")));
  EXPECT_FALSE(queue.Pop().has_value());
}

}  // namespace
