// The soak bench's command line:
//   bench_hub_soak [--phase NAME[,NAME...]|all] [--seconds S] [--addresses N] [--per-address N]
//                  [--hellos N] [--update-mib N] [--memory-cap-mib N] [--workers N]
//                  [--silent N] [--churn N] [--samples N] [--flood N] [--rounds N]
//                  [--storm-rate N] [--hub-cpus LIST] [--attacker-cpus LIST]
//                  [--attacker-buffers small|default] [--heaptrack PREFIX]
#pragma once
#include <sched.h>

#include <optional>
#include <string>
#include <vector>

struct SoakOptions {
  // The connect storm beside silent announcers ("churn"), and one address's flood ("one-address").
  int silent = 2000;
  int churn = 10000;
  int samples = 30000;  // honest round trips per phase: enough for a steady 99th percentile
  int flood = 12000;    // silent connections from one address: the service's whole default limit
  int rounds = 3;       // the samples and the churn are shared out over them
  // The attacks of one seat with many addresses.
  int addresses = 254;          // of the café's subnet, as a seat's PC can give itself
  int perAddress = 64;          // connections of each address
  bool addressesGiven = false;  // on the command line: the phases with their own take them too
  bool perAddressGiven = false;
  int seconds = 0;                  // each attack phase's time; 0: its own (memory phases 120 s, others 20 or 30 s)
  int hellos = 60000;               // seat records, each from an address of its own
  int updateMib = 100;              // the update file the update-list phase asks about
  int memoryCapMib = 2048;          // over the memory before a phase, the hub's phase stops there
  int workers = 0;                  // attacking processes (0: four, or one for each attacker CPU), more when
                                    // the descriptor limit asks for it
  int stormRate = 30000;            // the begun-package storm's connects a second, over every worker
  std::vector<std::string> phases;  // empty: every one
  // Where the hub and the attacking processes run (nothing: where the kernel puts them).
  std::optional<cpu_set_t> hubCpus, attackerCpus;
  std::string hubCpuList, attackerCpuList;  // as given
  // The attackers leave their sockets' buffer sizes to the kernel, rather than shrinking them.
  bool kernelBuffers = false;
  std::string heaptrackPrefix;  // each phase's hub is profiled into PREFIX-<phase> (empty: none)

  bool Wants(const std::string& phase) const;
};

// The options of the command line; a bad one ends the bench with a message.
SoakOptions ParseSoakOptions(int argc, char** argv);
