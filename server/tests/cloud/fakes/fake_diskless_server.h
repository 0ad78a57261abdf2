#pragma once
#include <net/testing/package_server.h>

#include <mutex>

// A diskless-boot server: answers command 10 with the addresses of the seats it runs.
class FakeDisklessServer {
 public:
  enum class Mode { Answer, FailStatus, Silent };

  FakeDisklessServer(const std::string& address, WORD port);

  bool Start() { return m_server.Start(); }
  void Stop() { m_server.Stop(); }
  WORD Port() const { return m_server.Port(); }
  int Requests() const { return m_requests; }

  void SetOnline(std::vector<DWORD> ips);
  void SetMode(Mode mode);
  // A count larger than the entries sent, as a broken server might claim.
  void SetClaimedCount(DWORD count);

 private:
  std::vector<BYTE> Answer(const std::vector<BYTE>& request);

  std::mutex m_mutex;
  std::vector<DWORD> m_online;
  Mode m_mode = Mode::Answer;
  DWORD m_claimed = 0;
  std::atomic<int> m_requests{0};
  loopback::PackageServer m_server;
};
