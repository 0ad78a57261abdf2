// The soak bench's attackers: worker processes, forked before the bench starts any thread, each
// with a descriptor limit of its own, so that one seat's 254 addresses can hold all their
// connections at once. Each worker takes every n-th address of each attack.
#pragma once
#include "attack_plan.h"

#include <sys/types.h>

#include <vector>

class AttackerPool {
 public:
  // Forks the workers: call it before the bench starts any thread. They end with the bench.
  explicit AttackerPool(int workers);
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
};
