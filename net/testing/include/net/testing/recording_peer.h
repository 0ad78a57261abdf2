// A peer that keeps every package it receives and, while it answers, replies to each with a
// header of the same command and sequence, status 0 (or with what its answer function makes of
// the request): the voice end's job port, the console's view of the voice service. A peer that
// does not answer ends each link after its request; one that holds its requests keeps the links
// open without a word until it ends, as a service that hangs.
#pragma once

#include <net/testing/package_server.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace loopback {

class RecordingPeer {
 public:
  using Answer = std::function<Bytes(const Bytes& request)>;

  // Listens at once on the address, at a free port or the one given; throws when it cannot.
  explicit RecordingPeer(const char* address = "127.0.0.1", WORD port = 0, Answer answer = {});
  ~RecordingPeer();

  WORD Port() const { return m_server.Port(); }
  int Connections() const { return m_server.Connections(); }
  void SetAnswering(bool answering);
  void HoldRequests();
  std::vector<Bytes> Packages();
  // Waits up to the limit until count packages have arrived; returns what arrived.
  std::vector<Bytes> WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  Bytes Reply(const Bytes& request);

  const Answer m_answer;
  std::mutex m_mutex;
  std::condition_variable m_arrived;  // also wakes held requests at the end
  std::vector<Bytes> m_packages;      // guarded by m_mutex
  bool m_answering = true;            // guarded by m_mutex
  bool m_holding = false;             // guarded by m_mutex
  bool m_ending = false;              // guarded by m_mutex
  PackageServer m_server;             // last: its threads end before the members above go
};

}  // namespace loopback
