// The worker-thread base: one native thread per object, started once, stopped by its stop event.
#pragma once

#include <win/types.h>

namespace merix {

class ThreadEx {
 public:
  ThreadEx() = default;
  virtual ~ThreadEx() { Stop(); }
  ThreadEx(const ThreadEx&) = delete;
  ThreadEx& operator=(const ThreadEx&) = delete;

  // Starts the thread unless one is held (running or ended but not stopped); true when started.
  bool Start();
  // Signals the stop event (when there is one), waits for the thread without a time limit and
  // forgets it, so the object can start again. An owned event is closed as well, also when no
  // thread ran. Subclasses that free more override it and call it first.
  // Never call it from the worker itself.
  virtual void Stop();

  static DWORD ThreadProc(LPVOID object);

 protected:
  // The default loop: OnStart, OnTimer every period until the stop event, OnStop. Returns at
  // once when there is no stop event.
  virtual DWORD OnRunThread();
  virtual void OnStart() {}
  virtual void OnTimer() {}
  virtual void OnStop() {}
  // Makes an owned manual-reset stop event unless there is one; false when none can be made.
  bool OwnStopEvent();

  HANDLE m_hThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
  bool m_bOwnEvent = false;
  DWORD m_dwPeriod = 1000;
};

}  // namespace merix
