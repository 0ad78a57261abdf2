// The soak bench's attackers: worker processes, forked before the bench starts any thread, each
// with a descriptor limit of its own, so that one seat's 254 addresses can hold all their
// connections at once. Each worker takes every n-th address of each attack, and counts the
// connections it makes in memory it shares with the bench.
#pragma once
#include "attack_plan.h"

#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

class AttackerPool {
 public:
  // Forks the workers, each on the CPUs given (else where the kernel puts it): call it before the
  // bench starts any thread. They end with the bench.
  AttackerPool(int workers, const std::optional<cpu_set_t>& cpus);
  ~AttackerPool();
  AttackerPool(const AttackerPool&) = delete;
  AttackerPool& operator=(const AttackerPool&) = delete;

  int Workers() const { return static_cast<int>(m_workers.size()); }
  // Starts the attacks (at most kMostJobs).
  void Start(const std::vector<AttackJob>& jobs);
  // True once every worker has gone through its share of the sweeps.
  bool SweepsDone();
  // Ends the attacks, every connection closed; the tallies of the jobs, summed over the workers.
  std::vector<AttackTally> Stop();
  // The connections the workers have made so far, over every attack.
  long ConnectionsMade() const;

 private:
  struct Worker {
    pid_t pid;
    int control;
    bool swept;
  };
  // The next message of a worker within the time; false when none came.
  static bool Receive(Worker& worker, ControlMessage& message, int milliseconds);

  std::vector<Worker> m_workers;
  int m_jobs = 0;
  std::atomic<long>* m_connections = nullptr;  // one for each worker, in shared memory
  int m_counters = 0;
  size_t m_sharedBytes = 0;
};
