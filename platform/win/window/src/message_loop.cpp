// Posting, sending and retrieving messages on per-thread queues, and timers.
#include "window_state.h"

#include <win/clock.h>
#include <win/error.h>
#include <win/input.h>
#include <win/thread.h>

#include <algorithm>
#include <chrono>

using namespace win::detail;

namespace {

// A clock that follows the clock file is only seen to move by reading it: waiting threads then
// look at it this often. A clock moved in-process wakes them itself.
constexpr ULONGLONG kClockPollMs = 20;
// SetTimer raises shorter periods to this, 0 included.
constexpr UINT kMinimumTimerMs = 10;

// Matches descendants at whatever depth but not the window itself; a window that is gone ends the
// walk as false. The caller holds s.lock.
bool IsChildOf(State& s, HWND parent, HWND hwnd) {
  for (;;) {
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end() || !it->second->parent) return false;
    if (it->second->parent == parent) return true;
    hwnd = it->second->parent;
  }
}

// With min and max both 0 the range is open. A null hwnd takes messages for anyone, -1 takes those
// without a window, and another handle takes its own and its descendants'.
struct Filter {
  HWND hwnd;
  UINT min;
  UINT max;
  bool Accepts(State& s, const MSG& m) const {
    if (min || max) {
      if (m.message < min || m.message > max) return false;
    }
    if (!hwnd) return true;
    if (hwnd == reinterpret_cast<HWND>(-1)) return m.hwnd == nullptr;
    return m.hwnd == hwnd || IsChildOf(s, hwnd, m.hwnd);
  }
};

bool WindowAlive(State& s, HWND hwnd) { return !hwnd || s.windows.count(reinterpret_cast<uintptr_t>(hwnd)) > 0; }

// The display's thread moves the cursor (a click on a tray icon, say) under the state's lock.
void Stamp(MSG* msg) {
  // Time and position are those of retrieval; messages in the queues carry 0 until they are handed
  // out.
  msg->time = GetTickCount();
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  msg->pt = s.input.cursor;
}

// Takes the first message the filter accepts; messages of windows that are gone are dropped.
// Other threads post into the queue, so it is read under the queue's lock.
bool TakeFrom(ThreadQueue& q, std::deque<MSG> ThreadQueue::*which, const Filter& filter, bool remove, MSG* out) {
  State& s = S();
  // scoped_lock takes both locks without risking a deadlock with code that takes them in another
  // order. Dead windows' messages met before the match are erased even on a peek.
  std::scoped_lock hold(s.lock, q.lock);
  std::deque<MSG>& queue = q.*which;
  for (auto it = queue.begin(); it != queue.end();) {
    if (!WindowAlive(s, it->hwnd)) {
      it = queue.erase(it);
      continue;
    }
    if (filter.Accepts(s, *it)) {
      *out = *it;
      if (remove) queue.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

void RunSentMessages(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> m;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      if (q.sent.empty()) return;
      m = q.sent.front();
      q.sent.pop_front();
    }
    // Runs unlocked, as the procedure may send or post in turn. The result is written under the
    // sender's lock, which SendMessageW holds while it checks done. If the window is gone the
    // result is 0 and the sender still wakes.
    const LRESULT result = SendMessageW(m->hwnd, m->msg, m->wParam, m->lParam);
    std::lock_guard<std::mutex> hold(m->sender->lock);
    m->result = result;
    m->done = true;
    m->sender->wake.notify_all();
  }
}

// WM_PAINT is made up here from the invalid region, not queued, so it keeps coming back until
// BeginPaint or ValidateRect clears that region.
bool FindPaint(ThreadQueue& q, const Filter& filter, MSG* out) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  for (auto& [h, w] : s.windows) {
    if (w->thread != q.threadId || w->invalid.Empty() || !w->Visible() || w->destroying) continue;
    MSG m{w->hwnd, WM_PAINT, 0, 0, 0, {}};
    if (!filter.Accepts(s, m)) continue;
    *out = m;
    return true;
  }
  return false;
}

bool FindDueTimer(ThreadQueue& q, const Filter& filter, bool remove, MSG* out) {
  const ULONGLONG now = GetTickCount64();
  State& s = S();
  std::scoped_lock hold(s.lock, q.lock);
  for (Timer& t : q.timers) {
    if (t.due > now) continue;
    MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
    if (!filter.Accepts(s, m)) continue;
    // Counted from now, so missed periods are not made up: a 100 ms timer due at 1000 and read at
    // 1350 fires once and is next due at 1450. A peek leaves it due.
    if (remove) t.due = now + t.period;
    *out = m;
    return true;
  }
  return false;
}

void WaitForWork(ThreadQueue& q) {
  std::unique_lock<std::mutex> hold(q.lock);
  // Checked under the lock that posters hold while they add work and wake this thread, so nothing
  // added after the look is missed by the wait.
  if (!q.sent.empty() || !q.cooked.empty() || !q.posted.empty() || !q.background.empty() || !q.input.empty() || q.quit)
    return;
  if (q.timers.empty()) {
    // Invalidation from this thread never needs a wake-up; from another one it wakes us.
    q.wake.wait_for(hold, std::chrono::milliseconds(kClockPollMs * 25));
    return;
  }
  ULONGLONG due = q.timers.front().due;
  for (const Timer& t : q.timers) due = std::min(due, t.due);
  const ULONGLONG now = GetTickCount64();
  if (due <= now) return;
  // With 100 ms to go this waits up to 100 ms, or 20 ms when the clock follows the file;
  // NextMessage then looks again.
  const ULONGLONG wait = ClockFollowsFile() ? std::min(due - now, kClockPollMs) : due - now;
  q.wake.wait_for(hold, std::chrono::milliseconds(wait));
}

// Sources are tried in order: sent, cooked, posted, quit, raw input, paint, timers, background. A
// later one has to wait while an earlier one has a match. Quit disregards the filter, and a peek
// leaves its flag set.
bool NextMessage(MSG* out, const Filter& filter, bool remove, bool wait) {
  auto queue = CurrentQueue();
  ThreadQueue& q = *queue;
  for (;;) {
    RunSentMessages(q);
    if (TakeFrom(q, &ThreadQueue::cooked, filter, remove, out) ||
        TakeFrom(q, &ThreadQueue::posted, filter, remove, out))
      break;
    bool cooked = false;
    {
      std::unique_lock<std::mutex> hold(q.lock);
      if (q.quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, 0, {}};
        if (remove) q.quit = false;
        hold.unlock();
        Stamp(out);
        return true;
      }
      if (!q.input.empty()) {
        RawInput input = std::move(q.input.front());
        q.input.pop_front();
        hold.unlock();
        // Called outside the lock because cooking runs window procedures. The loop then restarts,
        // so the resulting messages come out ahead of paint and timers. Raw events are consumed
        // here even by a peek.
        CookInput(input);
        cooked = true;
      }
    }
    if (cooked) continue;
    if (FindPaint(q, filter, out) || FindDueTimer(q, filter, remove, out) ||
        TakeFrom(q, &ThreadQueue::background, filter, remove, out))
      break;
    if (!wait) return false;
    WaitForWork(q);
  }
  Stamp(out);
  q.lastMessageTime = out->time;
  return true;
}

bool PostTo(const std::shared_ptr<ThreadQueue>& q, const MSG& msg, std::deque<MSG> ThreadQueue::*which) {
  std::lock_guard<std::mutex> hold(q->lock);
  if (!q->alive) return false;
  ((*q).*which).push_back(msg);
  Wake(*q);
  return true;
}

}  // namespace

namespace win::detail {

// For use on the thread that is cooking: it fills the caller's own queue and wakes nobody, as
// NextMessage looks again right after.
void PushCooked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> hold(q->lock);
  q->cooked.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
}

void PushRawInput(const std::shared_ptr<ThreadQueue>& q, RawInput input) {
  std::lock_guard<std::mutex> hold(q->lock);
  if (!q->alive) return;
  q->input.push_back(std::move(input));
  Wake(*q);
}

// The window must still be registered when this is called, or its timers are not found.
void KillWindowTimers(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->queue) return;
  std::lock_guard<std::mutex> hold(w->queue->lock);
  std::erase_if(w->queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace win::detail

namespace {

BOOL PostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::deque<MSG> ThreadQueue::*which) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->queue || !PostTo(w->queue, MSG{hwnd, msg, wParam, lParam, 0, {}}, which)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  return PostToWindow(hwnd, msg, wParam, lParam, &ThreadQueue::posted);
}

BOOL PostBackgroundMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Taken last of all sources, after paint and timers.
  return PostToWindow(hwnd, msg, wParam, lParam, &ThreadQueue::background);
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
  if (!q || !PostTo(q, MSG{nullptr, msg, wParam, lParam, 0, {}}, &ThreadQueue::posted)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // On the owner's thread the procedure runs at once, ahead of whatever is queued. Callers must
  // not hold the state or queue lock, which handlers may need.
  if (w->thread == GetCurrentThreadId()) return CallWindowProcW(w->proc, hwnd, msg, wParam, lParam);

  auto self = CurrentQueue();
  auto m = std::make_shared<SentMessage>(SentMessage{hwnd, msg, wParam, lParam, 0, false, self});
  {
    std::lock_guard<std::mutex> hold(w->queue->lock);
    if (!w->queue->alive) return 0;
    w->queue->sent.push_back(m);
    Wake(*w->queue);
  }
  // While waiting, answer what others send to this thread, so two threads sending to each
  // other do not deadlock.
  for (;;) {
    RunSentMessages(*self);
    std::unique_lock<std::mutex> hold(self->lock);
    if (m->done) return m->result;
    if (self->sent.empty()) self->wake.wait_for(hold, std::chrono::milliseconds(kClockPollMs));
  }
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> hold(q->lock);
  // A flag, not a queued message, so posted messages that match the filter come out first. A
  // second call before retrieval replaces the code.
  q->quit = true;
  q->quitCode = exitCode;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  NextMessage(msg, Filter{hwnd, filterMin, filterMax}, true, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  return NextMessage(msg, Filter{hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

// Characters arrive ready-made through CookInput, so key messages need no translation.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // The callback replaces the window procedure, so timers without a window work too.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = LookupWindow(msg->hwnd);
  if (!w || w->thread != GetCurrentThreadId()) return 0;
  return CallWindowProcW(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  RunSentMessages(*q);
  // The wait may simply run out, so callers must look for messages again.
  WaitForWork(*q);
  return TRUE;
}

DWORD GetMessageTime() { return CurrentQueue()->lastMessageTime; }

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return 0;
  // Never destroyed: a toolkit thread may still register one while the process exits.
  static auto* lock = new std::mutex;
  static auto* ids = new std::unordered_map<std::wstring, UINT>;
  std::lock_guard<std::mutex> hold(*lock);
  auto [it, added] = ids->emplace(LowerCase(name), 0);
  // The size already counts the new entry: the first name gets 0xC000, the second 0xC001. Names
  // that differ in case share one number.
  if (added) it->second = static_cast<UINT>(0xC000 + ids->size() - 1);
  return it->second;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  auto q = CurrentQueue();
  if (hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w || w->thread != q->threadId) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  const UINT period = std::max(elapse, kMinimumTimerMs);
  std::lock_guard<std::mutex> hold(q->lock);
  if (!hwnd) {
    auto same = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; });
    // Without a window, an id is kept only when it replaces a running timer: asking for 7 when
    // there is none, with the counter at 3, returns 4.
    if (id == 0 || same == q->timers.end()) id = ++q->nextTimerId;
  }
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  q->timers.push_back(Timer{hwnd, id, period, GetTickCount64() + period, proc});
  Wake(*q);
  // 0 would mean failure, so a window timer with id 0 reports 1.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> hold(q->lock);
  // Searches the calling thread's timers. As ticks are made up on retrieval, none stays queued
  // behind a removed timer.
  const size_t removed = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed ? TRUE : FALSE;
}
