// The voice end's job port: the voice service and the consoles keep a link open to it and send
// one job package at a time, each answered before the next. At most a set number of links are
// kept (a new one takes the place of the link quiet for longest) and a package is at most
// 64 KiB; anything else ends its link.
#pragma once

#include <net/stop_signal.h>
#include <win/types.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

class JobPort {
 public:
  // The answer to one whole package from the peer (its address in network byte order).
  using Handler = std::function<std::vector<BYTE>(const std::vector<BYTE>& package, DWORD peer)>;

  // address: dotted; port 0 takes a free one.
  JobPort(std::string address, WORD port, size_t mostLinks, Handler handler);
  ~JobPort();
  JobPort(const JobPort&) = delete;
  JobPort& operator=(const JobPort&) = delete;

  // Listens and starts serving; false when the address cannot be had.
  bool Start();
  void Stop();
  WORD Port() const { return m_port; }

 private:
  struct Link {
    int fd;
    DWORD peer;
    std::vector<BYTE> received;
    std::chrono::steady_clock::time_point lastHeard;
  };

  void Run();
  void Accept();
  // False when the link ends.
  bool Receive(Link& link);

  const std::string m_address;
  WORD m_port;
  const size_t m_mostLinks;
  const Handler m_handler;
  int m_listener = -1;
  StopSignal m_stop;
  std::vector<Link> m_links;  // the serving thread's alone
  std::thread m_thread;
};
