// A signal another thread raises to cut a poll() short: an eventfd that stays readable once set.
#pragma once

namespace agentconfig {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Raise();
  bool Raised() const;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// Waits until fd is readable (true), the wake signal is raised or the time is over (false).
bool WaitReadable(int fd, const WakeSignal& wake, int milliseconds);

}  // namespace agentconfig
