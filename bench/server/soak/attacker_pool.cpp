#include "attacker_pool.h"

#include "attack_worker.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace {

// A stopping worker closes thousands of connections first.
constexpr int kReportWaitMs = 15000;
// The counters are shared between processes: no lock may hide inside them.
static_assert(std::atomic<long>::is_always_lock_free);

}  // namespace

AttackerPool::AttackerPool(int workers, const std::optional<cpu_set_t>& cpus) {
  const size_t bytes = sizeof(std::atomic<long>) * static_cast<size_t>(std::max(workers, 1));
  void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  m_counters = workers;
  m_sharedBytes = bytes;
  m_connections = static_cast<std::atomic<long>*>(shared);
  for (int index = 0; index < workers; ++index) new (&m_connections[index]) std::atomic<long>(0);
  const pid_t parent = getpid();
  for (int index = 0; index < workers; ++index) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      close(ends[0]);
      for (const Worker& sibling : m_workers) close(sibling.control);
      if (cpus) sched_setaffinity(0, sizeof *cpus, &*cpus);
      ServeAttackOrders(ends[1], index, workers, m_connections[index]);
      _exit(0);
    }
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      break;
    }
    m_workers.push_back({pid, ends[0], false});
  }
}

AttackerPool::~AttackerPool() {
  for (const Worker& worker : m_workers) close(worker.control);  // the worker's orders end
  for (const Worker& worker : m_workers) waitpid(worker.pid, nullptr, 0);
  if (m_connections) munmap(m_connections, m_sharedBytes);
}

long AttackerPool::ConnectionsMade() const {
  long made = 0;
  for (int index = 0; index < m_counters; ++index) made += m_connections[index].load(std::memory_order_relaxed);
  return made;
}

void AttackerPool::Start(const std::vector<AttackJob>& jobs) {
  ControlMessage order;
  order.type = ControlMessage::Type::Order;
  order.jobs = std::min<int>(static_cast<int>(jobs.size()), kMostJobs);
  std::copy_n(jobs.begin(), order.jobs, order.job);
  m_jobs = order.jobs;
  for (Worker& worker : m_workers) {
    worker.swept = false;
    send(worker.control, &order, sizeof order, MSG_NOSIGNAL);
  }
}

bool AttackerPool::Receive(Worker& worker, ControlMessage& message, int milliseconds) {
  pollfd wait{worker.control, POLLIN, 0};
  return poll(&wait, 1, milliseconds) > 0 && recv(worker.control, &message, sizeof message, 0) == sizeof message;
}

bool AttackerPool::SweepsDone() {
  bool all = true;
  for (Worker& worker : m_workers) {
    ControlMessage message;
    while (!worker.swept && Receive(worker, message, 0)) worker.swept = message.type == ControlMessage::Type::Finished;
    all = all && worker.swept;
  }
  return all;
}

std::vector<AttackTally> AttackerPool::Stop() {
  ControlMessage stop;
  stop.type = ControlMessage::Type::Stop;
  for (Worker& worker : m_workers) send(worker.control, &stop, sizeof stop, MSG_NOSIGNAL);
  std::vector<AttackTally> tallies(static_cast<size_t>(m_jobs));
  for (Worker& worker : m_workers) {
    ControlMessage message;
    while (Receive(worker, message, kReportWaitMs)) {
      if (message.type != ControlMessage::Type::Report) continue;
      for (int job = 0; job < m_jobs; ++job) tallies[static_cast<size_t>(job)] += message.tally[job];
      break;
    }
  }
  return tallies;
}
