#pragma once
#include <win/types.h>

#include <atomic>
#include <thread>

// Turns SIGINT and SIGTERM into the signalled state of a stop handle. Created
// before any other thread, so that every later thread inherits the blocked
// signals and only this watcher takes them.
class StopSignals {
 public:
  explicit StopSignals(HANDLE stopHandle);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void watch();

  HANDLE m_stop;
  std::atomic<bool> m_done{false};
  std::thread m_watcher;
};
