/*
 * Blocks the stop signals and lets a watcher thread collect them and set the stop event.
 */
#include "stop_signals.h"

#include <win/stop_signal_set.h>
#include <win/sync.h>

#include <csignal>
#include <ctime>

StopSignals::StopSignals(HANDLE stopHandle) : m_stop(stopHandle), m_set(win::StopSignalsNotIgnored()) {
  // The mask is set before the watcher starts, so the watcher inherits it and sigtimedwait can
  // take the signals.
  pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
  m_watcher = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
  m_done = true;
  m_watcher.join();
}

void StopSignals::watch() {
  const timespec step{0, 200 * 1000 * 1000};  // look at m_done five times a second
  while (!m_done) {
    if (sigtimedwait(&m_set, nullptr, &step) > 0) SetEvent(m_stop);
  }
}
