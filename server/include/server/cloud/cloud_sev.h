#pragma once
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
#include <server/roles/console_sessions.h>
#include <server/roles/peer_gate.h>

class package;

namespace merix {

class DiscoveryBroadcast;
class IRemoteDb;

// The cloud service (TCP 6998): the seat table, the billing agent's reports, the fee-evasion
// watch, the white list, the update files and the discovery broadcast.
class CCloudSev : public INetCallback, public ThreadEx {
 public:
  static constexpr DWORD kPeriod = 5000;

  // consoles: the record of logged-on consoles, shared with the voice service.
  CCloudSev(IRemoteDb& remoteDb, ConsoleSessions& consoles, const CloudPorts& ports = CloudPorts::Configured());
  ~CCloudSev() override;

  bool StartManager(const wchar_t* serverAddress);
  void StopManager();
  // The port the service listens on, 0 while stopped.
  WORD ListenPort();

  int OnAccept(INetModule* module, SOCKET connection) override;
  int OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) override;
  void OnClose(INetModule* module, SOCKET connection) override;

  BYTE IsAssistOnline();

  // When each pass last ran, and whether the next refresh logs its failures. The service's
  // thread keeps its own; a test drives the passes with another.
  struct Schedule {
    explicit Schedule(DWORD tick) : broadcast(tick), refresh(tick), purge(tick), evasion(tick) {}
    DWORD broadcast;
    DWORD refresh;
    DWORD purge;
    DWORD evasion;
    bool logRefreshFailures = true;
  };
  // The work of one wake that is due at the tick count given.
  void RunDueWork(DWORD tick, Schedule& schedule, DiscoveryBroadcast& discovery);
  // Its steps: the online refresh (its result is the log flag of the next one) and the
  // evasion step (the pass while the billing agent reports in, else every evasion ends).
  bool RefreshSeats(bool logFailures);
  void RunEvasionStep(DWORD now);

 protected:
  DWORD OnRunThread() override;

 private:
  // peer: the address of the request's connection.
  void Dispatch(package& request, package& reply, DWORD peer);
  void doAssistUpload(package& request);
  void doClientLock(package& request, DWORD peer);
  void doAddWhiteUser(package& request, package& reply);
  void doDeleteWhiteUser(package& request);
  void doQueryEvasion(package& reply);
  void doQuerySuspects(package& reply);
  void ReadEvasionTimeout();

  CloudPorts m_ports;
  std::string m_serverAddress;
  INetModule* m_pINetModule = nullptr;
  AgentPresence m_agent;
  ExtrappDb m_CloudDb;
  SeatTable m_seats;
  EvasionHistory m_history;
  WhiteList m_whiteList;
  EvasionWatch m_watch;
  OnlineRefresh m_refresh;
  PeerGate m_gate;
  ConsoleLogon m_logon;
};

}  // namespace merix
