/*
 * Supplies events to the wait functions as a flag in a kernel object. SetEvent and ResetEvent look
 * the handle up and change the flag under SyncMutex, and setting it also wakes the waiters.
 */
#include <win/error.h>
#include <win/sync.h>

#include "kernel_object.h"

namespace {

class Event : public win_internal::KernelObject {
 public:
  Event(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
  bool IsSignalled(DWORD) const override { return m_signalled; }
  void Acquire(DWORD) override {
    // With automatic reset, taking the event uses up its signal, so the next wait needs another
    // SetEvent.
    if (!m_manualReset) m_signalled = false;
  }
  void Set(bool signalled) {
    m_signalled = signalled;
    if (signalled) NotifyWaiters();
  }

 private:
  const bool m_manualReset;
  bool m_signalled;
};

BOOL SetState(HANDLE handle, bool signalled) {
  auto event = win_internal::LookupHandleAs<Event>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(win_internal::SyncMutex());
  event->Set(signalled);
  return TRUE;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
  return win_internal::InsertHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) { return SetState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetState(event, false); }
