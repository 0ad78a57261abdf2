/*
 * Runs the thread base class and the scoped lock on real threads. A counting subclass records
 * which hooks ran, and the final counts are read after Stop has returned, when the thread can no
 * longer change them. One test replaces the thread loop and steers it by its own event. The lock
 * tests ask a second thread whether a section is free, because its owner could enter it again
 * anyway.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <net/lock.h>
#include <net/thread_ex.h>
#include <net/testing/run_within.h>
#include <win/sync.h>
#include <win/thread.h>

namespace {

class CountingThread : public merix::ThreadEx {
 public:
  explicit CountingThread(DWORD period, bool withEvent = true) {
    m_dwPeriod = period;
    if (withEvent) {
      m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      m_bOwnEvent = true;
    }
  }
  // Stops here rather than leaving it to the base class: once this destructor ends, the counters
  // are gone and virtual calls no longer reach these hooks.
  ~CountingThread() override { Stop(); }
  HANDLE StopEvent() const { return m_hStopEvent; }
  std::atomic<int> starts{0}, timers{0}, stops{0};

 protected:
  void OnStart() override { ++starts; }
  void OnTimer() override { ++timers; }
  void OnStop() override { ++stops; }
};

TEST(ThreadEx, SecondStartDoesNothing) {
  CountingThread t(10);
  EXPECT_TRUE(t.Start());
  EXPECT_FALSE(t.Start());
  t.Stop();
  EXPECT_EQ(t.starts.load(), 1);
  EXPECT_EQ(t.stops.load(), 1);
}

TEST(ThreadEx, StopWithoutStartReturnsAtOnce) {
  CountingThread t(10);
  t.Stop();
  EXPECT_EQ(t.starts.load(), 0);
}

TEST(ThreadEx, TicksOnItsPeriodUntilTheStopEvent) {
  CountingThread t(5);
  t.Start();
  while (t.timers.load() < 3) Sleep(1);
  t.Stop();  // returns once the thread has ended: no tick can follow
  const int ticks = t.timers.load();
  t.Stop();
  EXPECT_EQ(t.timers.load(), ticks);
  EXPECT_EQ(t.stops.load(), 1);
  EXPECT_EQ(t.StopEvent(), nullptr);  // an owned event is closed and forgotten
}

TEST(ThreadEx, CanStartAgainAfterStop) {
  CountingThread t(5, false);
  EXPECT_TRUE(t.Start());  // without a stop event the loop ends at once
  t.Stop();
  EXPECT_TRUE(t.Start());
  t.Stop();
  EXPECT_EQ(t.starts.load(), 0);  // and calls no hook
}

TEST(ThreadEx, SubclassLoopEndsOnItsOwnEvent) {
  struct Worker : merix::ThreadEx {
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ended{false};
    ~Worker() override {
      // Comes before CloseHandle, since the thread may still be waiting on this handle.
      Stop();
      CloseHandle(quit);
    }
    bool Running() const { return m_hThread != nullptr; }
    DWORD OnRunThread() override {
      WaitForSingleObject(quit, INFINITE);
      ended = true;
      return 5;
    }
  } worker;
  ASSERT_TRUE(worker.Start());
  EXPECT_FALSE(worker.ended.load());
  SetEvent(worker.quit);
  loopback::RunWithin(std::chrono::seconds(10), "Stop of a loop without a stop event", [&] { worker.Stop(); });
  EXPECT_TRUE(worker.ended.load());
  EXPECT_FALSE(worker.Running());  // forgotten: the object can start again
  // The event is manual-reset and still signalled; left so, the second run would pass its wait at
  // once.
  ResetEvent(worker.quit);
  EXPECT_TRUE(worker.Start());
  // Lets the second run end, so that the Stop in the destructor has a finishing loop to wait for.
  SetEvent(worker.quit);
}

TEST(ThreadEx, ThreadProcWithoutObjectReturnsZero) { EXPECT_EQ(merix::ThreadEx::ThreadProc(nullptr), 0u); }

TEST(AutoLock, LeavesItsSectionWhenAnExceptionEndsTheSpan) {
  CriticalSectionEx section;
  try {
    AutoLock lock(section);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID s) -> DWORD {
        auto* cs = static_cast<CriticalSectionEx*>(s);
        if (!TryEnterCriticalSection(*cs)) return 0;
        cs->Leave();
        return 1;
      },
      &section, 0, nullptr);
  // Until the thread ends, its exit code reads STILL_ACTIVE (259) rather than 0 or 1.
  WaitForSingleObject(thread, INFINITE);
  DWORD entered = 0;
  GetExitCodeThread(thread, &entered);
  CloseHandle(thread);
  EXPECT_EQ(entered, 1u);
}

TEST(AutoLock, NestsOnTheSameThread) {
  CriticalSectionEx section;
  // Another thread's view of the section: free or held.
  const auto heldElsewhere = [&] {
    bool held = false;
    std::thread other([&] {
      // The try does not block, so a held section answers false at once and the join below cannot
      // hang on it.
      held = !TryEnterCriticalSection(section);
      if (!held) LeaveCriticalSection(section);
    });
    other.join();
    return held;
  };
  loopback::RunWithin(std::chrono::seconds(10), "a nested AutoLock", [&] {
    {
      AutoLock outer(section);
      {
        AutoLock inner(section);
        // The owner's entry count is 2 here, 1 after the inner guard and 0 after the outer; only 0
        // lets another thread in.
        EXPECT_TRUE(heldElsewhere());
      }
      EXPECT_TRUE(heldElsewhere());  // the inner guard left only its own entry
    }
    EXPECT_FALSE(heldElsewhere());
  });
}

}  // namespace
