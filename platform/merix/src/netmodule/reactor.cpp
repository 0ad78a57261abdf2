#include "reactor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace merix_internal {
namespace {

// The loop running on this thread, if any: tasks it posts to itself need no wake.
thread_local Reactor* t_running = nullptr;

constexpr int kEventsPerWait = 256;
// Tasks a queue keeps room for once it has run them.
constexpr size_t kTasksKept = 1024;

}  // namespace

Reactor::Reactor() : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  epoll_event wake{EPOLLIN, {.ptr = nullptr}};
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
}

Reactor::~Reactor() {
  close(m_wake);
  close(m_epoll);
}

void Reactor::Run() {
  t_running = this;
  epoll_event events[kEventsPerWait];
  CoarseClock::time_point batchSince = CoarseClock::now();
  // Tasks handed over before the first wait run in a batch too.
  m_batchSince.store(batchSince.time_since_epoch().count(), std::memory_order_relaxed);
  for (;;) {
    m_aheadAllowance = kAheadBetweenPerTurn;
    RunAheadWaiting();
    RunTasks();
    // The last wait's reports are all handed out: none names a watcher finished since.
    m_keptForBatch.clear();
    if (m_stopWhenIdle && m_adopted == 0) break;
    const int waitMilliseconds = WaitMilliseconds();
    const CoarseClock::time_point waitSince = CoarseClock::now();
    m_busy.store(m_busy.load(std::memory_order_relaxed) + (waitSince - batchSince).count(), std::memory_order_relaxed);
    m_batchSince.store(kWaiting, std::memory_order_relaxed);
    const int n = epoll_wait(m_epoll, events, kEventsPerWait, waitMilliseconds);
    batchSince = CoarseClock::now();
    m_batchSince.store(batchSince.time_since_epoch().count(), std::memory_order_relaxed);
    // Tasks first: a reply never overtakes bytes handed over before its request arrived.
    for (int i = 0; i < n; ++i) {
      if (events[i].data.ptr != nullptr) continue;
      uint64_t count;
      (void)!read(m_wake, &count, sizeof count);
      {
        GuardedLock lock(m_tasksMutex);
        m_wakePending = false;
      }
      RunTasks();
    }
    for (int i = 0; i < n; ++i) {
      if (events[i].data.ptr == nullptr) continue;
      RunAheadBetween();
      static_cast<Watcher*>(events[i].data.ptr)->OnEvents(events[i].events);
    }
    m_keptForBatch.clear();
    RunDueTimers();
  }
  // Timers of connections gone and tasks that came too late are dropped with the loop.
  m_timers = {};
  t_running = nullptr;
}

void Reactor::Post(Task task) { Queue(false, std::move(task)); }

void Reactor::PostAhead(Task task) { Queue(true, std::move(task)); }

void Reactor::Queue(bool ahead, Task task) {
  bool wake = false;
  {
    GuardedLock lock(m_tasksMutex);
    (ahead ? m_ahead : m_tasks).push_back(std::move(task));
    if (ahead) m_aheadWaiting.store(true, std::memory_order_release);
    m_tasksWaiting.store(true, std::memory_order_release);
    if (t_running != this && !m_wakePending) wake = m_wakePending = true;
  }
  if (wake) {
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
  }
}

std::optional<CoarseClock::time_point> Reactor::BatchSince() const {
  const CoarseClock::rep since = m_batchSince.load(std::memory_order_relaxed);
  if (since == kWaiting) return std::nullopt;
  return CoarseClock::time_point(CoarseClock::duration(since));
}

void Reactor::KeepForBatch(std::shared_ptr<void> watcher) { m_keptForBatch.push_back(std::move(watcher)); }

void Reactor::StopWhenIdle() {
  Post([this] { m_stopWhenIdle = true; });
}

bool Reactor::Watch(int fd, Watcher* watcher) {
  epoll_event e{EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET, {.ptr = watcher}};
  return epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e) == 0;
}

Reactor::TimerId Reactor::RunAt(Clock::time_point when, Task task) {
  const TimerId timer{when, ++m_timerOrder};
  m_timers.emplace(timer, std::move(task));
  return timer;
}

void Reactor::Cancel(TimerId timer) { m_timers.erase(timer); }

int Reactor::WaitMilliseconds() const {
  if (!m_runningAhead.empty() || m_tasksWaiting.load(std::memory_order_acquire)) return 0;
  if (m_timers.empty()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_timers.begin()->first.when - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60 * 1000));
}

void Reactor::RunDueTimers() {
  if (m_timers.empty()) return;
  const auto now = Clock::now();
  while (!m_timers.empty() && m_timers.begin()->first.when <= now) {
    Task task = std::move(m_timers.extract(m_timers.begin()).mapped());
    task();
  }
}

void Reactor::RunTasks() {
  if (!m_tasksWaiting.load(std::memory_order_acquire)) return;
  RunAheadBetween();
  {
    GuardedLock lock(m_tasksMutex);
    m_running.swap(m_tasks);
    m_tasksWaiting.store(!m_ahead.empty(), std::memory_order_relaxed);
  }
  for (Task& task : m_running) {
    RunAheadBetween();
    task();
  }
  ReleaseAfterBurst(m_running);
}

// A burst of tasks, a crowd's, leaves no queue the size of its peak behind.
void Reactor::ReleaseAfterBurst(std::vector<Task>& ran) {
  if (ran.capacity() > kTasksKept) {
    std::vector<Task>().swap(ran);
  } else {
    ran.clear();
  }
}

void Reactor::RunAheadWaiting() {
  RunTaken(m_runningAhead.size());
  // One take: those posted while these run wait for the turn's allowance, or the next turn.
  if (TakeAhead()) RunTaken(m_runningAhead.size());
}

void Reactor::RunAheadBetween() {
  while (m_aheadAllowance > 0 && (!m_runningAhead.empty() || TakeAhead()))
    m_aheadAllowance -= RunTaken(m_aheadAllowance);
}

bool Reactor::TakeAhead() {
  if (!m_runningAhead.empty() || !m_aheadWaiting.load(std::memory_order_acquire)) return false;
  GuardedLock lock(m_tasksMutex);
  m_runningAhead.swap(m_ahead);
  m_aheadWaiting.store(false, std::memory_order_relaxed);
  m_tasksWaiting.store(!m_tasks.empty(), std::memory_order_relaxed);
  return !m_runningAhead.empty();
}

size_t Reactor::RunTaken(size_t most) {
  const size_t first = m_aheadRan;
  const size_t end = std::min(m_runningAhead.size(), first + most);
  while (m_aheadRan < end) m_runningAhead[m_aheadRan++]();
  if (m_aheadRan == m_runningAhead.size()) {
    ReleaseAfterBurst(m_runningAhead);
    m_aheadRan = 0;
  }
  return end - first;
}

}  // namespace merix_internal
