// Links from the billing agent's address, which the cloud service knows, that the soak bench keeps
// beside the agent's own: each asks the updater's list, then idles, as the agent's links do. A link
// the hub closes is counted cut and made anew at once, as the agent would; and every second the
// agent closes one itself and makes it anew, as its updater does, so its newcomers meet the crowd.
#pragma once
#include <win/types.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "probe_link.h"

class AgentLinks {
 public:
  // Makes the links before it returns, then watches them on a thread of its own.
  AgentLinks(WORD cloudPort, int count);
  ~AgentLinks() { Stop(); }
  AgentLinks(const AgentLinks&) = delete;
  AgentLinks& operator=(const AgentLinks&) = delete;

  struct Tally {
    int cut = 0;          // links the hub closed
    int renewed = 0;      // links the agent closed and made anew
    int notAnswered = 0;  // links made that were refused or got no reply
  };
  // Stops watching, the links closed.
  Tally Stop();

 private:
  // A link made anew, or none when it was refused or got no reply.
  void Make(std::unique_ptr<ProbeLink>& link);
  void Watch();

  const WORD m_port;
  std::vector<std::unique_ptr<ProbeLink>> m_links;  // up and answered, or none; the watching thread's once it runs
  Tally m_tally;                                    // the same
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};
