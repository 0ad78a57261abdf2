#pragma once
#include <win/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small TCP peer on a loopback address: each package received is answered with the bytes the
// handler returns (no answer when it returns nothing). Every connection has a thread of its own.
class PackageServer {
 public:
  using Handler = std::function<std::vector<BYTE>(const std::vector<BYTE>& request)>;

  PackageServer(std::string address, WORD port, Handler handler);
  ~PackageServer();
  PackageServer(const PackageServer&) = delete;
  PackageServer& operator=(const PackageServer&) = delete;

  // Listens (port 0 takes a free one); false when the address cannot be had.
  bool Start();
  // Closes the listener and every connection, and waits for their threads.
  void Stop();
  WORD Port() const { return m_port; }
  int Connections() const { return m_connections; }

 private:
  void AcceptLoop();
  void Serve(int fd);

  std::string m_address;
  WORD m_port;
  Handler m_handler;
  int m_listener = -1;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_connections{0};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<int> m_clients;
  std::vector<std::thread> m_workers;
};

// A reply header for a request: its command and sequence, the given status.
std::vector<BYTE> ReplyHeader(const std::vector<BYTE>& request, DWORD status = 0);
