/*
 * Runs Windows-style threads on detached std::thread objects. StartThread creates the waitable
 * Thread object, its id and its handle before the thread starts; the new thread adopts the id,
 * runs the body and then records the exit code, which wakes waiters. The finished state and exit
 * code are guarded by SyncMutex.
 */
#include <unistd.h>

#include <atomic>
#include <thread>

#include <win/error.h>
#include <win/thread.h>

#include "kernel_object.h"

namespace win_internal {
namespace {
// Starts at 1 because 0 marks a thread without an id here, and a mutex without an owner elsewhere.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;
}  // namespace

DWORD NewThreadId() { return g_nextThreadId.fetch_add(1); }

DWORD CurrentThreadId() {
  if (t_threadId == 0) t_threadId = NewThreadId();
  return t_threadId;
}

// Has to run before the thread first asks for its id, or it would already have drawn another.
void AdoptThreadId(DWORD id) { t_threadId = id; }

}  // namespace win_internal

namespace {

class Thread : public win_internal::KernelObject {
 public:
  bool IsSignalled(DWORD) const override { return m_finished; }
  // Needs SyncMutex held, since it changes state that waiters check and walks their list.
  void Finish(DWORD exitCode) {
    m_exitCode = exitCode;
    m_finished = true;
    NotifyWaiters();
  }
  DWORD ExitCode() const { return m_finished ? m_exitCode : STILL_ACTIVE; }

 private:
  bool m_finished = false;
  DWORD m_exitCode = 0;
};

template <typename Body>
HANDLE StartThread(size_t stackSize, DWORD flags, Body body, DWORD* threadId) {
  if (flags & CREATE_SUSPENDED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<Thread>();
  const DWORD id = win_internal::NewThreadId();
  HANDLE handle = win_internal::InsertHandle(thread);
  try {
    // The thread keeps its object alive even when every handle to it is closed.
    std::thread([thread, id, body]() {
      // Comes before the body so that the thread sees the same id its creator is given.
      win_internal::AdoptThreadId(id);
      const DWORD code = body();
      // Taken only after the body returns, so the body itself can wait on and release objects.
      std::lock_guard lock(win_internal::SyncMutex());
      thread->Finish(code);
    }).detach();
  } catch (const std::system_error&) {
    // The handle was inserted before the start, so a failed start has to take it back.
    win_internal::RemoveHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The new thread may already be running, so its body cannot rely on this value being written.
  if (threadId) *threadId = id;
  return handle;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
  return StartThread(
      stackSize, flags, [start, parameter]() { return start(parameter); }, threadId);
}

uintptr_t _beginthreadex(void*, unsigned stackSize, BEGINTHREADEX_PROC start, void* parameter, unsigned flags,
                         unsigned* threadId) {
  DWORD id = 0;
  HANDLE handle = StartThread(
      stackSize, flags, [start, parameter]() { return static_cast<DWORD>(start(parameter)); }, &id);
  // On failure this writes 0 and the function returns 0, whereas CreateThread leaves its threadId
  // untouched.
  if (threadId) *threadId = id;
  return reinterpret_cast<uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  auto thread = win_internal::LookupHandleAs<Thread>(handle);
  if (!thread || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(win_internal::SyncMutex());
  *exitCode = thread->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() { return win_internal::CurrentThreadId(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
