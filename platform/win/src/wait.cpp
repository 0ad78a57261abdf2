/*
 * Blocks a thread until one or all of a set of kernel objects can be taken. Handles are resolved
 * to shared objects, a single waiter on the stack is registered with them, and the thread sleeps
 * on that waiter between scans. Registration, scanning and acquiring happen under one process-wide
 * mutex, so checking an object and taking it are a single step to other threads that hold it.
 */
#include <chrono>

#include <win/error.h>
#include <win/sync.h>

#include "kernel_object.h"

using win_internal::KernelObject;

namespace {

// Index of the object that ends the wait, or -1; SyncMutex held. Acquires what it reports.
int TryTake(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD me) {
  if (waitAll) {
    // Two passes, so that a wait for all acquires nothing while one object is still unsignalled.
    for (const auto& o : objects)
      if (!o->IsSignalled(me)) return -1;
    for (const auto& o : objects) o->Acquire(me);
    return 0;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignalled(me)) {
      // The lowest index wins: with objects 1 and 2 signalled, 1 is taken and 2 keeps its signal.
      objects[i]->Acquire(me);
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = win_internal::LookupHandle(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }

  const DWORD me = win_internal::CurrentThreadId();
  // Fixed once, so a wake that yields nothing does not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  win_internal::Waiter waiter;
  std::unique_lock lock(win_internal::SyncMutex());
  // The mutex stays held from here until the sleep releases it, so a signal given under it cannot
  // fall between scan and sleep.
  for (auto& o : objects) o->AddWaiter(&waiter);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    const int taken = TryTake(objects, waitAll != FALSE, me);
    if (taken >= 0) {
      result = WAIT_OBJECT_0 + static_cast<DWORD>(taken);
      break;
    }
    if (milliseconds == INFINITE) {
      waiter.wake.wait(lock);
    } else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
      // The object may have been signalled just as the time ran out, so it gets one last scan.
      const int last = TryTake(objects, waitAll != FALSE, me);
      if (last >= 0) result = WAIT_OBJECT_0 + static_cast<DWORD>(last);
      break;
    }
  }
  // The waiter dies with this stack frame, so the objects must forget it before the return.
  for (auto& o : objects) o->RemoveWaiter(&waiter);
  return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
