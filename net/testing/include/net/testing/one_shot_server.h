// A raw server for tests that need every byte in their hands: it listens on 127.0.0.1 and gives
// the first connection within 5 s to the serve function, on its own thread.
#pragma once

#include <win/types.h>

#include <functional>
#include <thread>

namespace loopback {

class OneShotServer {
 public:
  explicit OneShotServer(std::function<void(int fd)> serve);
  ~OneShotServer();
  OneShotServer(const OneShotServer&) = delete;
  OneShotServer& operator=(const OneShotServer&) = delete;

  WORD port() const { return m_port; }

 private:
  int m_listener;
  WORD m_port = 0;
  std::thread m_thread;
};

}  // namespace loopback
