// A loopback port where connection attempts hang, as with a host that does not answer or a server
// whose queue is full: it listens with a queue that one unaccepted link fills, so the kernel drops
// every later attempt's first packet and the attempt waits until its caller gives up, or until the
// queue is opened.
#pragma once

#include <win/types.h>

#include <chrono>

namespace loopback {

class BlackHolePort {
 public:
  explicit BlackHolePort(const char* ip = "127.0.0.1");
  ~BlackHolePort();
  BlackHolePort(const BlackHolePort&) = delete;
  BlackHolePort& operator=(const BlackHolePort&) = delete;

  WORD Port() const { return m_port; }
  // True once an attempt to reach the port is under way (within the limit), so a test can act
  // while it waits.
  bool WaitForAttempt(std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    return WaitForAttempts(1, limit);
  }
  // True once as many attempts are under way at once, within the limit.
  bool WaitForAttempts(int count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
  // Attempts under way now.
  int Attempts() const;
  // Watches the attempts under way until as many different ones have been seen, or the limit has
  // passed: how many were seen, the most under way together, and whether the first seen was still
  // under way at the end.
  struct AttemptsSeen {
    int distinct, mostAtOnce;
    bool firstStayed;
  };
  AttemptsSeen WatchAttempts(int distinct, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
  // Takes the link that fills the queue: the next attempt's first packet finds room.
  void Open();

 private:
  int m_listener;
  int m_filler;
  WORD m_port = 0;
};

}  // namespace loopback
