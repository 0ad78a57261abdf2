// Closes the connections the listener turns away on a thread of its own ("net-close"), so that the
// listener's thread goes on taking. The kernel's close of a connection that sent bytes resets it
// and takes the port's lock that every handshake of the port takes: done in line in a crowd's first
// moment, it held the listener to a quarter of the accepts it manages without. At most mostWaiting
// descriptors wait for it, within what the process keeps in reserve; past that a close is done at
// once, in line, as before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <thread>
#include <vector>

#include <merix/guarded_mutex.h>

namespace merix_internal {

class BackgroundCloser {
 public:
  explicit BackgroundCloser(size_t mostWaiting);
  // Closes what still waits, and ends the thread.
  ~BackgroundCloser();
  BackgroundCloser(const BackgroundCloser&) = delete;
  BackgroundCloser& operator=(const BackgroundCloser&) = delete;

  // Takes the descriptor over: closed on the closer's thread, or at once when as many wait already.
  void Close(int fd);

  // The most that may wait for a process of that many descriptors: an eighth of its reserve (the
  // overdraft takes three quarters), no more than a crowd's moment needs.
  static size_t MostWaitingFor(size_t descriptorLimit);

 private:
  void Run();

  const size_t m_mostWaiting;
  GuardedMutex m_mutex;
  std::condition_variable_any m_wake;
  std::vector<int> m_waiting GUARDED_BY(m_mutex);
  bool m_stopping GUARDED_BY(m_mutex) = false;
  std::thread m_thread;
};

}  // namespace merix_internal
