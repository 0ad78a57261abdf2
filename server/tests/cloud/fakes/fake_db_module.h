#pragma once
#include "cafe_database.h"
#include <net/testing/package_server.h>

#include <atomic>

// The café system's remote database module on TCP: heartbeat 257 and statements 258, answered
// from the café database after an optional delay per statement.
class FakeDbModule {
 public:
  FakeDbModule(CafeDatabase& cafe, const std::string& address, WORD port, DWORD delayMs = 0);

  bool Start() { return m_server.Start(); }
  void Stop() { m_server.Stop(); }
  WORD Port() const { return m_server.Port(); }
  int Connections() const { return m_server.Connections(); }
  int Heartbeats() const { return m_heartbeats; }

 private:
  std::vector<BYTE> Answer(const std::vector<BYTE>& request);

  CafeDatabase& m_cafe;
  DWORD m_delayMs;
  std::atomic<int> m_heartbeats{0};
  loopback::PackageServer m_server;
};
