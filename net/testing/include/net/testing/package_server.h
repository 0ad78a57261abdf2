// A TCP peer on a loopback address that answers package by package: each request gets the bytes
// the handler returns, and a handler that returns nothing ends that link. Every link has a
// thread of its own; a link that ended gives its thread and descriptor back at once.
//
// The port stays this server's from the first Start until its destruction: a Stop only stops
// listening (connections are refused), so a restart never finds its port taken by someone else.
#pragma once

#include <net/testing/packages.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace loopback {

class PackageServer {
 public:
  using Handler = std::function<Bytes(const Bytes& request)>;

  // Port 0 takes a free one at the first Start.
  PackageServer(std::string address, WORD port, Handler handler);
  ~PackageServer();
  PackageServer(const PackageServer&) = delete;
  PackageServer& operator=(const PackageServer&) = delete;

  // Listens; false when the address cannot be had.
  bool Start();
  // Stops listening, closes every link and waits for their threads.
  void Stop();
  WORD Port() const { return m_port; }
  // Links accepted since construction.
  int Connections() const { return m_connections; }
  // Links whose thread still runs.
  size_t OpenLinks();

 private:
  struct Link {
    int fd;
    std::atomic<bool> ended{false};
    std::thread thread;
  };

  bool Reserve();
  void AcceptLoop(int listener);
  void Serve(Link& link);
  // Joins and closes the links that ended; m_mutex held.
  void ReapEnded();

  const std::string m_address;
  WORD m_port;
  const Handler m_handler;
  int m_holder = -1;  // keeps the port while nothing listens
  int m_listener = -1;
  int m_wake = -1;  // an eventfd: readable once a stop begins
  std::atomic<int> m_connections{0};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::list<std::unique_ptr<Link>> m_links;  // guarded by m_mutex
};

}  // namespace loopback
