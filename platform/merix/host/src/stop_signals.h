#pragma once
#include <win/types.h>

#include <csignal>

#include <atomic>
#include <thread>

// Turns SIGINT, SIGTERM and SIGHUP into the signalled state of a stop handle.
// Created before any other thread, so that every later thread inherits the
// blocked signals and only this watcher takes them. A signal ignored at the
// start (a background job's SIGINT, nohup's SIGHUP) stays ignored.
class StopSignals {
 public:
  explicit StopSignals(HANDLE stopHandle);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void watch();

  HANDLE m_stop;
  sigset_t m_set;
  std::atomic<bool> m_done{false};
  std::thread m_watcher;
};
