/*
 * Hands descriptors from Close to one thread through a bounded list under a mutex. What does not
 * fit, or comes while stopping, is closed by the caller's thread.
 */
#include "background_closer.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include <merix/descriptors.h>

namespace merix_internal {

// m_thread is declared last, so the members Run uses exist before it starts.
BackgroundCloser::BackgroundCloser(size_t mostWaiting) : m_mostWaiting(mostWaiting), m_thread([this] { Run(); }) {}

BackgroundCloser::~BackgroundCloser() {
  {
    GuardedLock lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

size_t BackgroundCloser::MostWaitingFor(size_t descriptorLimit) {
  constexpr size_t kMost = 1024;
  // A limit of 65536 has a reserve of 4096 and lets 512 wait; 1024 has 256 and lets 32 wait.
  return std::min(kMost, AfxOwnDescriptorReserve(descriptorLimit) / 8);
}

void BackgroundCloser::Close(int fd) {
  bool wake = false;
  {
    GuardedLock lock(m_mutex);
    if (m_waiting.size() < m_mostWaiting && !m_stopping) {
      // Only an idle thread waits for the call: a busy one takes what came at its next look.
      wake = m_waiting.empty();
      m_waiting.push_back(fd);
      // Marks the descriptor as handed over, so that it is not closed twice.
      fd = -1;
    }
  }
  if (fd >= 0) ::close(fd);
  if (wake) m_wake.notify_one();
}

void BackgroundCloser::Run() {
  pthread_setname_np(pthread_self(), "net-close");
  std::vector<int> closing;
  for (;;) {
    {
      GuardedLock lock(m_mutex);
      while (m_waiting.empty() && !m_stopping) m_wake.wait(m_mutex);
      if (m_waiting.empty()) return;  // stopping, with nothing left
      // The swap empties the shared list at once, so the slow closes run without the mutex and
      // Close is not held up.
      closing.swap(m_waiting);
    }
    for (const int fd : closing) ::close(fd);
    closing.clear();
  }
}

}  // namespace merix_internal
