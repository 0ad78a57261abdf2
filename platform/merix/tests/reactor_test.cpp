#include "reactor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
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

// Where a crowd of newcomers comes from while the loop has other work: a task of the turn, or
// another thread while the loop is busy, so that the loop's wake brings them.
struct NewcomersFrom {
  const char* where;
  bool throughWake;
};

class ReactorNewcomersTest : public ::testing::TestWithParam<NewcomersFrom> {};

// A turn runs newcomers between its other tasks one by one up to its share; the rest start the
// next turn, after the turn's other tasks.
TEST_P(ReactorNewcomersTest, ATurnRunsItsShareOfNewcomersBetweenOthersAndTheRestNextTurn) {
  constexpr size_t kShare = Reactor::kAheadBetweenPerTurn;
  constexpr size_t kNewcomers = 3 * kShare + 5;
  Reactor loop;
  Order order;
  const auto postNewcomers = [&] {
    for (size_t i = 0; i < kNewcomers; ++i)
      loop.PostAhead([&order, &loop, i, last = i + 1 == kNewcomers] {
        order.ran.push_back("n" + std::to_string(i));
        if (last) loop.StopWhenIdle();
      });
  };
  std::promise<void> held, posted;
  loop.Post([&] {
    order.ran.push_back("first");
    if (!GetParam().throughWake) {
      postNewcomers();
      return;
    }
    held.set_value();
    posted.get_future().wait();
  });
  if (!GetParam().throughWake)
    for (const char* name : {"a", "b"}) loop.Post(order.Task(name));
  std::thread running([&] { loop.Run(); });
  if (GetParam().throughWake) {
    held.get_future().wait();
    postNewcomers();
    for (const char* name : {"a", "b"}) loop.Post(order.Task(name));
    posted.set_value();
  }
  running.join();
  std::vector<std::string> expected{"first"};
  for (size_t i = 0; i < kNewcomers; ++i) {
    if (i == kShare) expected.insert(expected.end(), {"a", "b"});
    expected.push_back("n" + std::to_string(i));
  }
  EXPECT_EQ(order.ran, expected);
}

INSTANTIATE_TEST_SUITE_P(Where, ReactorNewcomersTest,
                         ::testing::Values(NewcomersFrom{"ATaskOfTheTurn", false},
                                           NewcomersFrom{"AnotherThreadThroughTheWake", true}),
                         [](const ::testing::TestParamInfo<NewcomersFrom>& info) { return info.param.where; });

// Work of some microseconds, as a connection's turn takes.
void Work() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Counts the newcomers run until the loop reports its descriptor ready.
class Reported : public Reactor::Watcher {
 public:
  explicit Reported(const std::atomic<int>& newcomers) : m_newcomers(newcomers) {}
  void OnEvents(uint32_t) override {
    if (!done) newcomersBefore = m_newcomers.load();
    done = true;
  }
  std::atomic<bool> done{false};
  std::atomic<int> newcomersBefore{-1};

 private:
  const std::atomic<int>& m_newcomers;
};

// Newcomers posted ahead as fast as the loop runs them, beside a backlog that renews itself as
// connections reading on do, never keep the loop in one turn: its report of a wait comes after a
// few turns' worth of them, not after a turn as long as the stream lasts.
TEST(ReactorTest, NewcomersAsFastAsTheLoopRunsThemLetItsReportsThrough) {
  constexpr int kBacklog = 200;
  constexpr int kWaiting = 50;  // newcomers queued at any time, as the listener hands them over
  Reactor loop;
  std::atomic<int> newcomers{0}, queued{0};
  Reported reported(newcomers);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  loop.Post([&] { loop.Watch(pipeEnds[0], &reported); });
  std::function<void()> backlog = [&] {
    Work();
    if (!reported.done) loop.Post(backlog);
  };
  for (int i = 0; i < kBacklog; ++i) loop.Post(backlog);
  std::thread running([&] { loop.Run(); });
  std::thread listener([&] {
    while (!reported.done) {
      if (queued.load() >= kWaiting) continue;
      ++queued;
      loop.PostAhead([&] {
        --queued;
        ++newcomers;
        Work();
      });
    }
  });
  while (newcomers.load() < 2000) std::this_thread::yield();
  const int atWrite = newcomers.load();
  ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
  listener.join();
  loop.StopWhenIdle();
  running.join();
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  // Two turns' worth: those waiting at its start and those run between others.
  EXPECT_LE(reported.newcomersBefore.load() - atWrite,
            4 * (kWaiting + static_cast<int>(Reactor::kAheadBetweenPerTurn)));
}

}  // namespace
