// Listens for the servers' discovery broadcast (UDP 5560) and reports each server that enters or
// leaves the list of DiscoveredServers. Every datagram is read as it comes: a flood of others
// costs a few microseconds each and never holds a real announcement back.
#pragma once

#include "discovered_servers.h"

#include <net/stop_signal.h>
#include <win/types.h>

#include <functional>
#include <string>
#include <thread>

namespace agentconfig {

constexpr WORD kDiscoveryPort = 5560;

class DiscoveryListener {
 public:
  // listed: the server entered the list (true) or was forgotten (false).
  using Report = std::function<void(const std::wstring& address, bool listed)>;

  DiscoveryListener() = default;
  ~DiscoveryListener() { Stop(); }
  DiscoveryListener(const DiscoveryListener&) = delete;
  DiscoveryListener& operator=(const DiscoveryListener&) = delete;

  // Binds the port on all local addresses; false (no thread) when that fails.
  bool Start(WORD port, Report report, DiscoveredServers servers = DiscoveredServers());
  // Ends the listener at once, whatever it waits for.
  void Stop();

 private:
  void Run(int socket, const Report& report, DiscoveredServers& servers);

  StopSignal m_stop;
  std::thread m_thread;
};

}  // namespace agentconfig
