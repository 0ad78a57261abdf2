// A peer that keeps every package it receives and, while it answers, replies to each with a
// header of the same command and sequence, status 0: the voice end's job port, the console's
// view of the voice service. A peer that does not answer ends each link after its request.
#pragma once

#include <net/testing/package_server.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace loopback {

class RecordingPeer {
 public:
  // Listens at once on the address, at a free port or the one given; throws when it cannot.
  explicit RecordingPeer(const char* address = "127.0.0.1", WORD port = 0);

  WORD Port() const { return m_server.Port(); }
  int Connections() const { return m_server.Connections(); }
  void SetAnswering(bool answering);
  std::vector<Bytes> Packages();
  // Waits up to the limit until count packages have arrived; returns what arrived.
  std::vector<Bytes> WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  Bytes Answer(const Bytes& request);

  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<Bytes> m_packages;  // guarded by m_mutex
  bool m_answering = true;        // guarded by m_mutex
  PackageServer m_server;         // last: its threads end before the members above go
};

}  // namespace loopback
