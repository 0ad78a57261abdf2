#include "stop_signals.h"

#include <win/sync.h>

#include <csignal>
#include <ctime>

namespace {

// A blocked signal reaches sigtimedwait even while its action is to ignore it: one ignored at
// the start is left out.
sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction had {};
    if (sigaction(signal, nullptr, &had) == 0 && had.sa_handler != SIG_IGN) sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

StopSignals::StopSignals(HANDLE stopHandle) : m_stop(stopHandle), m_set(stopSignalSet()) {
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
