// Listens for the servers' discovery broadcast (UDP 5560) and reports each announced address.
// A datagram counts only when its body is a dotted IPv4 address; after each one the listener
// rests 3 seconds, as the servers announce themselves every 5.
#pragma once

#include "wait_readable.h"

#include <win/types.h>

#include <functional>
#include <string>
#include <thread>

namespace agentconfig {

constexpr WORD kDiscoveryPort = 5560;
constexpr int kDiscoveryRestMs = 3000;

// The dotted text of a body such as the cloud service sends ("192.168.1.5", perhaps with a
// terminating zero); empty for anything else.
std::wstring AnnouncedAddress(const char* body, size_t length);

class DiscoveryListener {
 public:
  using Report = std::function<void(const std::wstring& address)>;

  DiscoveryListener() = default;
  ~DiscoveryListener() { Stop(); }
  DiscoveryListener(const DiscoveryListener&) = delete;
  DiscoveryListener& operator=(const DiscoveryListener&) = delete;

  // Binds the port on all local addresses; false (no thread) when that fails.
  bool Start(WORD port, Report report, int restMs = kDiscoveryRestMs);
  // Ends the listener at once, whatever it waits for.
  void Stop();

 private:
  void Run(int socket, Report report, int restMs);

  StopSignal m_stop;
  std::thread m_thread;
};

}  // namespace agentconfig
