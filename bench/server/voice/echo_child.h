// The yardstick of the load tool: the minimal epoll echo server in a child process of its own,
// as the hub is, so that each side of the swarm has its own descriptor limit. It runs as many
// threads as the hub's server module serves its connections on.
#pragma once
#include <sys/types.h>

#include <win/types.h>

class EchoChild {
 public:
  // Forks: call it before the tool starts any thread.
  EchoChild();
  ~EchoChild();
  EchoChild(const EchoChild&) = delete;
  EchoChild& operator=(const EchoChild&) = delete;

  // The port it listens on, on 127.0.0.1; 0 when it did not start.
  WORD Port() const { return m_port; }
  pid_t Pid() const { return m_pid; }
  double CpuSeconds() const;
  long ResidentKib() const;

 private:
  pid_t m_pid = -1;
  WORD m_port = 0;
};

// Raises this process's soft limit of open descriptors to its hard limit (children inherit it);
// returns the limit now in force.
long RaiseDescriptorLimit();
