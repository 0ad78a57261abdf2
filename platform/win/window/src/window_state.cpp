/*
 * Keeps the window layer's shared state and creates a message queue for a thread the first time it
 * asks for one. Lookups take the state lock themselves, so they must not be called with it held.
 * The state map holds queues weakly while the thread holds its own strongly; when the thread ends,
 * its queue is marked dead and waiting senders are released. A clock change wakes the live queues
 * so that timers are checked again.
 */
#include "window_state.h"

#include <win/clock.h>
#include <win/thread.h>

#include <cwctype>
#include <mutex>
#include <vector>

namespace win::detail {
namespace {

// Marks the thread's queue dead when the thread ends, so posts fail and senders stop waiting.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    // A thread that never asked for a queue has nothing to close.
    if (!queue) return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> hold(queue->lock);
      queue->alive = false;
      // Taken out under this queue's lock and finished after it is released, so the lock of a
      // sender's queue is not taken while holding this one.
      pending.swap(queue->sent);
    }
    for (auto& m : pending) {
      std::lock_guard<std::mutex> hold(m->sender->lock);
      m->done = true;
      m->sender->wake.notify_all();
    }
  }
};

thread_local QueueHolder t_queue;

// A moved clock may make a waiting thread's timer due: each waiter looks again. The queue's lock
// is held while waking, so a waiter between reading the clock and waiting is not missed.
void WakeEveryQueue() {
  // Strong references are gathered under the state lock, which is released before the queue locks
  // are taken one by one.
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto& [id, weak] : s.queues)
      if (auto q = weak.lock()) queues.push_back(std::move(q));
  }
  for (auto& q : queues) {
    std::lock_guard<std::mutex> hold(q->lock);
    Wake(*q);
  }
}

}  // namespace

State& S() {
  static State* state = new State;  // outlives static destructors of other units
  return *state;
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == s.windows.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.queue) {
    static std::once_flag listening;
    // Registered once for the whole process, by whichever thread first needs a queue.
    std::call_once(listening, [] { ClockSetMoveListener(WakeEveryQueue); });
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = GetCurrentThreadId();
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.queues[q->threadId] = q;
    t_queue.queue = q;
  }
  return t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.queues.find(threadId);
  // An entry can outlast its queue; lock() then yields null, the same as for an unknown thread.
  return it == s.queues.end() ? nullptr : it->second.lock();
}

HWND RootOf(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  for (;;) {
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end()) return nullptr;
    if (!it->second->parent) return hwnd;
    hwnd = it->second->parent;
  }
}

RECT ScreenRectOf(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  RECT out{};
  bool first = true;
  int dx = 0, dy = 0;
  for (HWND h = hwnd; h;) {
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    // A break in the parent chain yields an empty rectangle, not a partly summed one.
    if (it == s.windows.end()) return RECT{};
    if (first)
      out = it->second->rect;
    else {
      // Only ancestors add to the offset. A child at (10, 20, 60, 40) in a window at (100, 200)
      // gives (110, 220, 160, 240).
      dx += it->second->rect.left;
      dy += it->second->rect.top;
    }
    first = false;
    h = it->second->parent;
  }
  OffsetRect(&out, dx, dy);
  return out;
}

void Wake(ThreadQueue& q) { q.wake.notify_all(); }

std::wstring LowerCase(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

}  // namespace win::detail
