// The yardstick: a minimal epoll server that writes back whatever it reads. With more than one
// thread, each runs a loop of its own and takes every n-th accepted connection, as the server
// module spreads its connections over its threads.
#pragma once

#include <thread>
#include <vector>

#include <win/types.h>

class EpollEchoServer {
 public:
  explicit EpollEchoServer(size_t threads = 1);
  ~EpollEchoServer();
  EpollEchoServer(const EpollEchoServer&) = delete;
  EpollEchoServer& operator=(const EpollEchoServer&) = delete;
  WORD port() const { return m_port; }

 private:
  void Run(size_t loop);
  void AcceptAll();
  WORD m_port = 0;  // before the listener, which sets it
  int m_listener = -1;
  int m_wake = -1;            // an eventfd that ends every loop
  std::vector<int> m_epolls;  // one per loop; the first also waits on the listener
  size_t m_nextLoop = 0;      // the first loop's thread only
  std::vector<std::thread> m_threads;
};
