/*
 * Forks a child that runs the echo server and sends its port back through a pipe, so the
 * constructor returns once the port is known or the start has failed. The destructor asks for the
 * end with SIGTERM and reaps the child.
 */
#include "echo_child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <merix/netmodule.h>

#include "epoll_echo_server.h"
#include "process_stats.h"

EchoChild::EchoChild() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the tool, however the tool ends
    // A parent that died before prctl took effect triggers no signal; the changed parent id shows
    // it.
    if (getppid() != parent) _exit(0);
    close(pipeEnds[0]);
    signal(SIGPIPE, SIG_IGN);  // a peer gone mid-write must not end the server
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's thread inherits the mask
    {
      EpollEchoServer server(AfxNetModuleThreadCount());
      const WORD port = server.port();
      (void)!write(pipeEnds[1], &port, sizeof port);
      close(pipeEnds[1]);
      int signal = 0;
      sigwait(&stop, &signal);
    }
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early gives read an end of file, and the
  // port becomes 0, instead of a wait without end.
  close(pipeEnds[1]);
  if (m_pid < 0 || read(pipeEnds[0], &m_port, sizeof m_port) != sizeof m_port) m_port = 0;
  close(pipeEnds[0]);
}

EchoChild::~EchoChild() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}

double EchoChild::CpuSeconds() const { return ProcessCpuSeconds(m_pid); }

long EchoChild::ResidentKib() const { return ResidentKibOf(m_pid); }

long RaiseDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<long>(limit.rlim_cur);
}
