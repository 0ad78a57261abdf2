// The yardstick: a minimal single-threaded epoll server that writes back whatever it reads.
#pragma once

#include <thread>

#include <win/types.h>

class EpollEchoServer {
 public:
  EpollEchoServer();
  ~EpollEchoServer();
  WORD port() const { return m_port; }

 private:
  void Run();
  int m_listener = -1;
  int m_epoll = -1;
  int m_wake = -1;  // an eventfd that ends the loop
  WORD m_port = 0;
  std::thread m_thread;
};
