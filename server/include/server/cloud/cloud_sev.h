#pragma once
#include <atomic>
#include <string>

#include <merix/netmodule.h>
#include <net/thread_ex.h>
#include <server/cloud/agent_presence.h>
#include <server/cloud/cloud_ports.h>
#include <server/cloud/console_logon.h>
#include <server/cloud/evasion_history.h>
#include <server/cloud/evasion_watch.h>
#include <server/cloud/online_refresh.h>
#include <server/cloud/seat_table.h>
#include <server/cloud/white_list.h>
#include <server/db/extrapp_db.h>

class package;

namespace merix {

class DiscoveryBroadcast;
class IRemoteDb;

// The cloud service (TCP 6998): the seat table, the billing agent's reports, the fee-evasion
// watch, the white list, the update files and the discovery broadcast.
class CCloudSev : public INetCallback, public ThreadEx {
 public:
  static constexpr DWORD kPeriod = 5000;

  explicit CCloudSev(IRemoteDb& remoteDb, const CloudPorts& ports = CloudPorts::Configured());
  ~CCloudSev() override;

  bool StartManager(const wchar_t* serverAddress);
  void StopManager();
  // The port the service listens on, 0 while stopped.
  WORD ListenPort();

  int OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) override;
  void OnClose(INetModule* module, SOCKET connection) override {}

  BYTE IsAssistOnline();
  // The work of one wake of the service's thread that is due at the tick count given.
  void RunDueWork(DWORD tick, DiscoveryBroadcast& discovery);
  // Its steps: the online refresh (its result is the log flag of the next one) and the
  // evasion step (the pass while the billing agent reports in, else every evasion ends).
  bool RefreshSeats(bool logFailures);
  void RunEvasionStep(DWORD now);

 protected:
  DWORD OnRunThread() override;

 private:
  struct Schedule {
    DWORD broadcast = 0;
    DWORD refresh = 0;
    DWORD purge = 0;
    DWORD evasion = 0;
  };

  void Dispatch(package& request, package& reply);
  void doAssistUpload(package& request);
  void doClientLock(package& request);
  void doAddWhiteUser(package& request, package& reply);
  void doDeleteWhiteUser(package& request);
  void doQueryEvasion(package& reply);
  void doQuerySuspects(package& reply);
  void ReadEvasionTimeout();

  IRemoteDb& m_remoteDb;
  CloudPorts m_ports;
  std::string m_serverAddress;
  INetModule* m_pINetModule = nullptr;
  HANDLE m_hStop = nullptr;
  std::atomic<bool> m_stopping{false};
  AgentPresence m_agent;
  ExtrappDb m_CloudDb;
  SeatTable m_seats;
  EvasionHistory m_history;
  WhiteList m_whiteList;
  EvasionWatch m_watch;
  OnlineRefresh m_refresh;
  ConsoleLogon m_logon;
  Schedule m_schedule;
  bool m_logRefreshFailures = true;
};

}  // namespace merix
