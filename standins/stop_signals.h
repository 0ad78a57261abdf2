// The stand-ins run until SIGINT, SIGTERM or SIGHUP: the signals are blocked before any thread
// starts (threads inherit the mask) and taken by the main thread alone. One ignored at the start
// (a background job's SIGINT, nohup's SIGHUP) stays ignored: blocked, it would reach sigwait.
#pragma once

#include <csignal>

#include <win/stop_signal_set.h>

class StopSignals {
 public:
  StopSignals() : m_set(win::StopSignalsNotIgnored()) { pthread_sigmask(SIG_BLOCK, &m_set, nullptr); }
  // Returns the signal that came.
  int Wait() const {
    int signal = 0;
    sigwait(&m_set, &signal);
    return signal;
  }

 private:
  sigset_t m_set;
};
