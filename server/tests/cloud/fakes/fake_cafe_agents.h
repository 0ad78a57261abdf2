// The café's billing agent and a seat's screen-lock agent as the cloud service meets them: from
// the moment they start they report every 25 ms, the billing agent its state and the names it
// bills, the lock agent (from the locked seat's own address, a loopback one) its seat's lock. And
// the one-exchange-at-a-time link they use.
#pragma once

#include <net/package.h>
#include <net/socket_ex.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PackageBuilder;

// One TCP link to the cloud service, one exchange at a time.
class CloudLink {
 public:
  explicit CloudLink(WORD port) : m_port(port) {}

  // The reply, or an empty vector when the exchange failed.
  std::vector<BYTE> Exchange(PackageBuilder& request);
  std::vector<BYTE> Exchange(DWORD command);

 private:
  WORD m_port;
  SocketEx m_sock;
};

class FakeCafeAgents {
 public:
  // lockedSeat: the seat whose screen the lock agent reports locked (0: none); a loopback address.
  explicit FakeCafeAgents(DWORD lockedSeat = 0) : m_locked(lockedSeat) {}
  ~FakeCafeAgents() { Stop(); }

  void Start(WORD port);
  void Stop();
  void Bill(std::vector<std::wstring> names);
  // A report that has gone through after the call (waits at most about 10 s).
  void WaitForReport();

 private:
  void Run();

  const DWORD m_locked;
  WORD m_port = 0;
  std::atomic<bool> m_stop{true};
  std::atomic<int> m_reports{0};
  std::mutex m_mutex;
  std::vector<std::wstring> m_billed{L"NOBODY"};  // guarded by m_mutex
  std::thread m_thread;
};
