// The stand-ins run until SIGINT or SIGTERM: the signals are blocked before any thread starts
// (threads inherit the mask) and taken by the main thread alone.
#pragma once

#include <csignal>

class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
  }
  // Returns the signal that came.
  int Wait() const {
    int signal = 0;
    sigwait(&m_set, &signal);
    return signal;
  }

 private:
  sigset_t m_set;
};
