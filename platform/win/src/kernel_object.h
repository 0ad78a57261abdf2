// Waitable objects behind HANDLE values. All object state and the waiter lists are guarded by
// one process-wide mutex: these objects are used for control flow, never on hot data paths.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <win/types.h>

namespace win_internal {

std::mutex& SyncMutex();

struct Waiter {
  std::condition_variable wake;
};

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Both are called with SyncMutex held.
  virtual bool IsSignalled(DWORD threadId) const = 0;
  virtual void Acquire(DWORD threadId) {}

  // Wakes every thread waiting on this object; SyncMutex held.
  void NotifyWaiters() {
    for (Waiter* w : m_waiters) w->wake.notify_one();
  }
  void AddWaiter(Waiter* w) { m_waiters.push_back(w); }
  void RemoveWaiter(Waiter* w) { std::erase(m_waiters, w); }

 private:
  std::vector<Waiter*> m_waiters;
};

// The handle table: a handle keeps its object alive until CloseHandle. Handle values are never
// reused while the process lives.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// A small id per thread, assigned on first use.
DWORD CurrentThreadId();
void AdoptThreadId(DWORD id);
DWORD NewThreadId();

}  // namespace win_internal
