// The yardstick: a minimal single-threaded epoll server that writes back whatever it reads.
#pragma once

#include <thread>

#include <win/types.h>

class EpollEchoServer {
 public:
  EpollEchoServer();
  ~EpollEchoServer();
  WORD port() const { return port_; }

 private:
  void Run();
  int listener_ = -1;
  int epoll_ = -1;
  int wake_ = -1;  // an eventfd that ends the loop
  WORD port_ = 0;
  std::thread thread_;
};
