// One thread's event loop of the server module: a bare epoll loop, edge-triggered, with tasks
// handed over from other threads and timers. A connection reads and writes with plain calls and
// hears from the loop only when its socket has more to give or room again, so a round trip costs
// a read, a write and a share of one wait.
#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <merix/guarded_mutex.h>
#include <optional>
#include <utility>
#include <vector>

#include "coarse_clock.h"

namespace merix_internal {

class Reactor {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void()>;
  // Tasks posted ahead that one turn of the loop runs between others (two tasks, two reports of a
  // wait, or after a wake), counted one by one; beyond them the newcomers wait for the next turn's
  // start, where they come first all the same. Unbounded, newcomers coming as fast as the loop
  // begins them would keep it in one turn for good: the reports of its other connections unread,
  // and the watchers it finished never freed.
  static constexpr size_t kAheadBetweenPerTurn = 64;

  // What the loop tells of a descriptor it watches.
  class Watcher {
   public:
    virtual void OnEvents(uint32_t events) = 0;

   protected:
    ~Watcher() = default;
  };

  Reactor();
  ~Reactor();
  Reactor(const Reactor&) = delete;
  Reactor& operator=(const Reactor&) = delete;

  // The loop, on the thread that owns it; returns once StopWhenIdle was asked and every
  // connection adopted has been disowned.
  void Run();
  // From any thread: the task runs on the loop's thread, tasks in the order given.
  void Post(Task task);
  // From any thread: the task runs on the loop's thread before the tasks posted that have not
  // begun, and between two of them, or two reports of a wait, when the loop is busy with those: a
  // newcomer's first turn never waits behind the backlog of a crowd. A turn of the loop runs those
  // waiting at its start and kAheadBetweenPerTurn more at most; the rest start the next turn.
  void PostAhead(Task task);
  // From any thread: Run returns as soon as every connection adopted has been disowned.
  void StopWhenIdle();
  // From any thread: a connection now lives on this loop; the loop runs until it is disowned.
  void Adopt() { ++m_adopted; }
  // The loop's thread only: the connection has finished.
  void Disown() { --m_adopted; }

  // The loop's thread only. Watches for input and room to write, each reported once per change;
  // false when the descriptor cannot be watched. Closing the descriptor ends the watch.
  bool Watch(int fd, Watcher* watcher);
  // The loop's thread only: a watcher that has closed its descriptor stays alive until the events
  // of the current wait are handed out (it ignores them), or, outside a wait's reports, until the
  // tasks of the turn have run.
  void KeepForBatch(std::shared_ptr<void> watcher);
  // A timer armed on the loop; the default one is none.
  struct TimerId {
    Clock::time_point when{};
    uint64_t order = 0;
    auto operator<=>(const TimerId&) const = default;
  };
  // The loop's thread only: the task runs at the time or soon after.
  TimerId RunAt(Clock::time_point when, Task task);
  // The loop's thread only: a timer that has not run yet never will, and what its task holds goes
  // now; nothing happens for one that ran already.
  void Cancel(TimerId timer);

  // Any thread, for choosing where new connections go: the connections adopted and not disowned,
  // the loop's time out of its wait in all, and when the batch it handles began (none while it waits).
  size_t Connections() const { return m_adopted.load(std::memory_order_relaxed); }
  CoarseClock::duration BusyTime() const { return CoarseClock::duration(m_busy.load(std::memory_order_relaxed)); }
  std::optional<CoarseClock::time_point> BatchSince() const;
  // The loop's thread only: when the batch it handles began, a clock reading it has already.
  CoarseClock::rep BatchStart() const { return m_batchSince.load(std::memory_order_relaxed); }

 private:
  int WaitMilliseconds() const;
  void RunDueTimers();
  void RunTasks();
  // At a turn's start: every task posted ahead by then.
  void RunAheadWaiting();
  // Between two tasks or reports, or after a wake: tasks posted ahead while the turn's allowance lasts.
  void RunAheadBetween();
  // Takes the tasks posted ahead for running, once those taken before have all run; false if none waits.
  bool TakeAhead();
  // Of those taken, most at most in their order; how many ran.
  size_t RunTaken(size_t most);
  void Queue(bool ahead, Task task);
  static void ReleaseAfterBurst(std::vector<Task>& ran);

  const int m_epoll;
  const int m_wake;  // an eventfd that wakes the loop for tasks from other threads

  // Never held while a task runs.
  mutable GuardedMutex m_tasksMutex;
  std::vector<Task> m_tasks GUARDED_BY(m_tasksMutex);
  std::vector<Task> m_ahead GUARDED_BY(m_tasksMutex);
  bool m_wakePending GUARDED_BY(m_tasksMutex) = false;
  // Set with a task under the mutex, read without it: a loop with nothing handed over takes no lock.
  std::atomic<bool> m_tasksWaiting{false};  // in either queue
  std::atomic<bool> m_aheadWaiting{false};

  // The loop's thread only.
  std::vector<Task> m_running;
  std::vector<Task> m_runningAhead;  // taken, of which the first m_aheadRan have run
  size_t m_aheadRan = 0;
  std::vector<std::shared_ptr<void>> m_keptForBatch;
  size_t m_aheadAllowance = 0;  // of tasks posted ahead run between others, this turn
  // By time, then in the order armed; a cancelled timer leaves at once, with what its task holds.
  std::map<TimerId, Task> m_timers;
  uint64_t m_timerOrder = 0;
  std::atomic<size_t> m_adopted{0};
  // Written by the loop's thread only, read by any: heuristics, so no order with anything else.
  std::atomic<CoarseClock::rep> m_busy{0};
  std::atomic<CoarseClock::rep> m_batchSince{kWaiting};
  static constexpr CoarseClock::rep kWaiting = 0;
  bool m_stopWhenIdle = false;  // the loop's thread only
};

}  // namespace merix_internal
