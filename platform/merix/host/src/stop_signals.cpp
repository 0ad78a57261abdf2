#include "stop_signals.h"

#include <win/sync.h>

#include <csignal>
#include <ctime>

namespace {

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopSignals::StopSignals(HANDLE stopHandle) : m_stop(stopHandle) {
  const sigset_t set = stopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  m_watcher = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
  m_done = true;
  m_watcher.join();
}

void StopSignals::watch() {
  const sigset_t set = stopSignalSet();
  const timespec step{0, 200 * 1000 * 1000};  // look at m_done five times a second
  while (!m_done) {
    if (sigtimedwait(&set, nullptr, &step) > 0) SetEvent(m_stop);
  }
}
