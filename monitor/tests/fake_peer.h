// A fake TCP peer on loopback speaking the package format: records every package it receives
// and answers each with a header-only package of the same command and echo, status 0, or with
// what its answer function makes of the request.
#pragma once

#include <win/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FakePeer {
 public:
  // Listens on the address (e.g. "127.0.0.2") at a free port, or at the port given.
  using Answer = std::function<std::vector<BYTE>(const std::vector<BYTE>& request)>;
  explicit FakePeer(const char* address = "127.0.0.1", WORD port = 0, Answer answer = {});
  ~FakePeer();

  WORD Port() const { return port_; }
  // Waits up to 5 s until count packages have arrived; returns what arrived.
  std::vector<std::vector<BYTE>> WaitFor(size_t count);
  size_t Received();

 private:
  void Serve();
  void ServeConnection(int fd);

  int listener_ = -1;
  WORD port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::vector<BYTE>> packages_;
  Answer answer_;
  std::vector<std::thread> connections_;  // the serving thread's only
  std::thread thread_;
};
