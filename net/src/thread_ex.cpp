/*
 * Runs a thread that calls OnStart, then OnTimer after each m_dwPeriod without a stop, and finally
 * OnStop. A stop event must be set before Start, or the default OnRunThread returns immediately.
 */
#include <net/thread_ex.h>
#include <win/sync.h>
#include <win/thread.h>

namespace merix {

bool ThreadEx::Start() {
  if (m_hThread) return false;
  m_hThread = CreateThread(nullptr, 0, &ThreadEx::ThreadProc, this, 0, nullptr);
  return m_hThread != nullptr;
}

void ThreadEx::Stop() {
  if (m_hThread) {
    if (m_hStopEvent) SetEvent(m_hStopEvent);
    // Must not run on the worker thread itself, which would wait for its own end. The event is
    // closed only after this wait, because the worker waits on it.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  if (m_hStopEvent && m_bOwnEvent) {
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    m_bOwnEvent = false;
  }
}

bool ThreadEx::OwnStopEvent() {
  if (!m_hStopEvent) {
    m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_bOwnEvent = m_hStopEvent != nullptr;
  }
  return m_hStopEvent != nullptr;
}

DWORD ThreadEx::ThreadProc(LPVOID object) {
  if (!object) return 0;
  return static_cast<ThreadEx*>(object)->OnRunThread();
}

DWORD ThreadEx::OnRunThread() {
  if (!m_hStopEvent) return 0;
  OnStart();
  while (WaitForSingleObject(m_hStopEvent, m_dwPeriod) == WAIT_TIMEOUT) OnTimer();
  OnStop();
  return 0;
}

}  // namespace merix
