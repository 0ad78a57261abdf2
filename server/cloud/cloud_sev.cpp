#include <server/cloud/cloud_sev.h>

#include <net/protocol/ports.h>

#include <cstdlib>
#include <vector>

#include <merix/config.h>
#include <server/cloud/discovery_broadcast.h>
#include <win/clock.h>
#include <win/sync.h>
#include <win/unicode.h>

#include <server/cloud/cloud_log.h>
#include "cloud_time.h"

namespace merix {

namespace {

constexpr DWORD kBroadcastEvery = 5000;
constexpr DWORD kRefreshEvery = 10000;
constexpr DWORD kPurgeEvery = 86400000;
constexpr DWORD kEvasionEvery = 15000;

// The wait of the service's thread between looks at what is due. Tests that move the clock
// shorten it with TOLVANE_CLOUD_WAKE_MS, so that the work due follows the clock at once.
DWORD WakePeriod() {
  const char* text = std::getenv("TOLVANE_CLOUD_WAKE_MS");
  const unsigned long milliseconds = text ? std::strtoul(text, nullptr, 10) : 0;
  return milliseconds > 0 && milliseconds < CCloudSev::kPeriod ? static_cast<DWORD>(milliseconds) : CCloudSev::kPeriod;
}

}  // namespace

CCloudSev::CCloudSev(IRemoteDb& remoteDb, ConsoleSessions& consoles, const CloudPorts& ports)
    : m_ports(ports),
      m_history(m_CloudDb),
      m_whiteList(m_CloudDb),
      m_watch(m_seats, m_history, m_whiteList),
      m_refresh(m_watch, remoteDb, ports.diskless),
      m_gate(L"CCloudSev", consoles),
      m_logon(remoteDb, consoles, m_CloudDb) {}

CCloudSev::~CCloudSev() { StopManager(); }

void CCloudSev::ReadEvasionTimeout() {
  m_watch.SetTimeout(AfxGetConfigInt(L"config", L"evasiontimeout", EvasionWatch::kMinTimeout));
}

bool CCloudSev::StartManager(const wchar_t* serverAddress) {
  m_serverAddress = WideToUtf8(serverAddress ? serverAddress : L"");
  ReadEvasionTimeout();
  m_gate.BindRole(PeerRole::BillingAgent, L"agentip");
  if (!OwnStopEvent()) {
    CloudLog(L"CCloudSev::StartManager->::CreateEvent faild.file:%S:%d", __FILE__, __LINE__);
    return false;
  }
  m_CloudDb.OpenCloudDb();
  if (!AfxCreateINetModule(&m_pINetModule) || !m_pINetModule) {
    m_pINetModule = nullptr;
    CloudLog(L"CCloudSev::StartManager->AfxCreateINetModule fail.");
    return false;
  }
  m_pINetModule->SetCallback(this);
  // The console's and the billing agent's connections never wait behind a crowd's; a logon is
  // checked only while the module lives.
  m_logon.Start([this](const std::vector<DWORD>& consoles) {
    std::vector<DWORD> known = consoles;
    if (const auto agent = m_gate.BoundAddress(PeerRole::BillingAgent)) known.push_back(*agent);
    m_pINetModule->SetKnownAddresses(known.data(), known.size());
  });
  if (m_pINetModule->Start(m_ports.service, ServiceListenAddress(serverAddress)) != 0) {
    CloudLog(L"CCloudSev::StartManager->m_pINetModule->Start fail!!!(ip=%s,port=%d)", serverAddress,
             static_cast<int>(m_ports.service));
    return false;
  }
  CloudLog(L"CCloudSev::StartManager->m_pINetModule->Start ok!(ip=%s,port=%d)", serverAddress,
           static_cast<int>(m_ports.service));
  m_refresh.GetAllClients(CloudNow());
  return Start();
}

void CCloudSev::StopManager() {
  // The thread and the network stop first, so that no pass or command changes a seat while
  // the running evasions are saved.
  Stop();
  if (m_pINetModule) {
    m_pINetModule->Stop();
    m_pINetModule->Release();
    m_pINetModule = nullptr;
  }
  m_watch.SaveRunning(CloudNow());
  m_CloudDb.Close();
  AutoLock lock(m_seats.Lock());
  m_seats.Map().clear();
}

WORD CCloudSev::ListenPort() { return m_pINetModule ? m_pINetModule->GetListenPort() : 0; }

BYTE CCloudSev::IsAssistOnline() { return m_agent.IsAssistOnline(CloudNow()); }

DWORD CCloudSev::OnRunThread() {
  // Without a socket the announcements fail (logged), but the refresh and the passes go on.
  DiscoveryBroadcast discovery(m_ports.discovery, m_serverAddress);
  discovery.Open();
  Schedule schedule(GetTickCount());
  const DWORD wake = WakePeriod();
  while (WaitForSingleObject(m_hStopEvent, wake) == WAIT_TIMEOUT) RunDueWork(GetTickCount(), schedule, discovery);
  CloudLog(L"CCloudSev::OnRunThread quit.");
  return 0;
}

void CCloudSev::RunDueWork(DWORD tick, Schedule& schedule, DiscoveryBroadcast& discovery) {
  // Differences of the 32-bit tick count stay right when it wraps.
  if (tick - schedule.broadcast > kBroadcastEvery) {
    schedule.broadcast = tick;
    discovery.Send();  // a failed announcement holds up nothing else
  }
  m_gate.FlushLog();
  m_logon.FlushLog(CloudNow());
  if (tick - schedule.refresh > kRefreshEvery) {
    schedule.refresh = tick;
    schedule.logRefreshFailures = RefreshSeats(schedule.logRefreshFailures);
  }
  if (tick - schedule.purge >= kPurgeEvery) {
    schedule.purge = tick;
    m_history.Purge(CloudNow());
  }
  if (tick - schedule.evasion >= kEvasionEvery) {
    schedule.evasion = tick;
    RunEvasionStep(CloudNow());
  }
}

bool CCloudSev::RefreshSeats(bool logFailures) {
  try {
    m_refresh.GetAllClients(CloudNow());
    return m_refresh.RefleshClientOnLineInfo(logFailures, CloudNow());
  } catch (...) {
    CloudLog(L"CCloudSev::RefleshClientOnLineInfo->catch(...).");
    return logFailures;
  }
}

void CCloudSev::RunEvasionStep(DWORD now) {
  try {
    if (!m_agent.IsAssistOnline(now)) {
      m_watch.CloseAll(now);
      CloudLog(L"计费代理未连接");
      return;
    }
    m_watch.RunPass(now, CloudDebug());
  } catch (...) {
    CloudLog(L"CCloudSev::OnRunThread->evasion catch(...).");
  }
}

}  // namespace merix
