/*
 * Builds the voice service from its parts, starts and stops them in order and runs the periodic
 * worker. StartManager prepares database, settings and timed casts before it opens the port, so
 * that the first request finds them ready, and starts the worker last. The worker then checks
 * timeouts and timed casts in passes until the stop event is set. StopManager ends the network
 * module first, so no new requests come in while the rest is taken down.
 */
#include <server/voice/voice_sev.h>

#include <optional>

#include <server/voice/voice_limits.h>

#include <net/protocol/ports.h>

#include <merix/config.h>
#include <merix/log.h>
#include <win/error.h>
#include <win/sync.h>

#include <algorithm>

namespace merix {

namespace {

// The wait between two passes: a timeout is noticed up to about five seconds late, and each clock
// minute sees several passes, which the timed casts rely on.
constexpr DWORD kPassMilliseconds = 5000;

size_t configuredSeatRecords() {
  const int configured = AfxGetConfigInt(L"config", L"maxseatrecords", static_cast<int>(kSeatRecords));
  // A negative number is raised to 0 before the cast. Without that, -1 would turn into a huge
  // size_t and be clamped to the largest bound instead of the smallest.
  return std::clamp(static_cast<size_t>(std::max(configured, 0)), kFewestSeatRecords, kMostSeatRecords);
}

}  // namespace

CVoiceSev::CVoiceSev(ConsoleSessions& consoles) : CVoiceSev(consoles, configuredSeatRecords()) {}

// The parts hold references to one another, so they must live and end together. The same
// seatRecords bounds both the registry's seats and the relay's pace.
CVoiceSev::CVoiceSev(ConsoleSessions& consoles, size_t seatRecords)
    : m_gate(L"CVoiceSev", consoles),
      m_registry(ConfiguredPort(ServicePort::MonitorPush), consoles, seatRecords),
      m_voiceEnd(m_registry, ConfiguredPort(ServicePort::VoiceEnd)),
      m_settings(m_db),
      m_timeCasts(m_db, m_settings, m_voiceEnd),
      m_casts(m_db, m_timeCasts),
      m_relay(m_registry, m_settings, m_voiceEnd, seatRecords) {}

CVoiceSev::~CVoiceSev() { StopManager(); }

// Returns false at the first required step that fails. What was already started stays as it is
// until StopManager, which the destructor calls too.
bool CVoiceSev::StartManager(const wchar_t* serverAddress) {
  const WORD port = ConfiguredPort(ServicePort::Voice);
  // Must come before BoundAddress is asked for this role further down.
  m_gate.BindRole(PeerRole::VoiceEnd, L"voiceendip");

  m_db.OpenVoiceDb();
  if (!m_casts.InitSystemTables()) {
    AfxLogWrite(AfxGetProgramLog(), L"初始化系统表失败！");
    return false;
  }
  if (!m_casts.InitTimeCast()) {
    AfxLogWrite(AfxGetProgramLog(), L"初始化定时广播失败！");
    return false;
  }
  // Loaded before the port opens: a seat asking at once gets the stored settings.
  m_settings.LoadSysSet();
  // The results of both loads are ignored on purpose of order, not success: LoadTimeCast also
  // returns false for an empty table, which must not keep the service from starting.
  m_timeCasts.LoadTimeCast();
  // Runs before the port opens, because requests may queue jobs for the voice end as soon as they
  // arrive.
  if (!m_voiceEnd.Start()) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->the voice-end link's thread did not start.");
    return false;
  }
  if (!AfxCreateINetModule(&m_pINetModule) || !m_pINetModule) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->AfxCreateINetModule fail.");
    return false;
  }
  // Set before Start, so that no connection event comes without a receiver.
  m_pINetModule->SetCallback(this);
  // The voice end's connections never wait behind a crowd's.
  if (const std::optional<DWORD> voiceEnd = m_gate.BoundAddress(PeerRole::VoiceEnd))
    m_pINetModule->SetKnownAddresses(&*voiceEnd, 1);
  if (m_pINetModule->Start(port, ServiceListenAddress(serverAddress)) != 0) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->m_pINetModule->Start fail!!!(ip=%s,port=%d)",
                serverAddress, static_cast<int>(port));
    return false;
  }
  AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->m_pINetModule->Start ok!(ip=%s,port=%d)", serverAddress,
              static_cast<int>(m_pINetModule->GetListenPort()));
  // The worker stops on the thread base's event, which Stop signals and closes.
  m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The event is manual-reset and starts unsignalled: once set it stays set, even if the worker is
  // in the middle of a pass and waits on it only later.
  if (!m_hStopEvent) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->::CreateEvent faild.file:%s:%d", L"" __FILE__,
                static_cast<int>(GetLastError()));
    return false;
  }
  m_bOwnEvent = true;
  return Start();
}

// Can be called again, as the destructor does after an explicit stop: the module pointer is
// cleared, so the module is released only once.
void CVoiceSev::StopManager() {
  if (m_pINetModule) {
    m_pINetModule->Stop();
    m_pINetModule->Release();
    m_pINetModule = nullptr;
  }
  m_db.Close();
  Stop();
  m_voiceEnd.Stop();  // after the module and the worker: nothing queues jobs any more
  m_registry.Clear();
}

WORD CVoiceSev::ListenPort() { return m_pINetModule ? m_pINetModule->GetListenPort() : 0; }

void CVoiceSev::CheckVoiceEndTimeout() { m_registry.CheckVoiceEndTimeout(); }
void CVoiceSev::CheckClientTimeouts() { m_registry.CheckClientTimeouts(); }
void CVoiceSev::CheckTimeCasts() { m_timeCasts.CheckTimeCasts(); }
bool CVoiceSev::WaitForVoiceEndJobs(DWORD milliseconds) { return m_voiceEnd.WaitUntilIdle(milliseconds); }

DWORD CVoiceSev::OnRunThread() {
  for (;;) {
    CheckVoiceEndTimeout();
    CheckClientTimeouts();
    CheckTimeCasts();
    m_gate.FlushLog();
    // The pass runs before the wait, so the first checks happen right at the start. Any result but
    // a timeout ends the loop, a failed wait included, which keeps it from spinning.
    if (WaitForSingleObject(m_hStopEvent, kPassMilliseconds) != WAIT_TIMEOUT) break;
  }
  AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::OnRunThread quit.");
  return 0;
}

}  // namespace merix
