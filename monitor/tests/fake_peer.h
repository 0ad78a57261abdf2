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

  WORD Port() const { return m_port; }
  // Waits up to 5 s until count packages have arrived; returns what arrived.
  std::vector<std::vector<BYTE>> WaitFor(size_t count);
  size_t Received();

 private:
  void Serve();
  void ServeConnection(int fd);

  int m_listener = -1;
  WORD m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<std::vector<BYTE>> m_packages;
  Answer m_answer;
  std::vector<std::thread> m_connections;  // the serving thread's only
  std::thread m_thread;
};
