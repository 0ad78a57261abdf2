#include "reactor.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

using merix_internal::Reactor;

namespace {

// The loop's tasks in the order they ran; written by the loop's thread only, read once it ended.
struct Order {
  std::vector<std::string> ran;
  Reactor::Task Task(std::string name) {
    return [this, name] { ran.push_back(name); };
  }
};

TEST(ReactorTest, ATaskPostedAheadRunsBeforeTheBacklogNotYetBegun) {
  Reactor loop;
  Order order;
  for (const char* name : {"a", "b", "c"}) loop.Post(order.Task(name));
  loop.PostAhead(order.Task("ahead"));
  loop.StopWhenIdle();
  loop.Run();
  EXPECT_EQ(order.ran, (std::vector<std::string>{"ahead", "a", "b", "c"}));
}

TEST(ReactorTest, ATaskPostedAheadWhileTheBacklogRunsComesBetweenTwoOfIt) {
  Reactor loop;
  Order order;
  std::promise<void> firstRuns, aheadPosted;
  loop.Post([&] {
    order.ran.push_back("a");
    firstRuns.set_value();
    aheadPosted.get_future().wait();
  });
  for (const char* name : {"b", "c"}) loop.Post(order.Task(name));
  std::thread running([&] { loop.Run(); });
  firstRuns.get_future().wait();
  loop.PostAhead(order.Task("ahead"));
  aheadPosted.set_value();
  loop.StopWhenIdle();
  running.join();
  EXPECT_EQ(order.ran, (std::vector<std::string>{"a", "ahead", "b", "c"}));
}

}  // namespace
