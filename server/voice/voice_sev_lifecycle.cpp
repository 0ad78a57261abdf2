#include <server/voice/voice_sev.h>

#include <server/voice/voice_commands.h>
#include <server/voice/voice_json.h>

#include <merix/config.h>
#include <merix/log.h>
#include <win/error.h>
#include <win/sync.h>

namespace merix {

namespace {

WORD configuredPort(const wchar_t* key, int defaultPort) {
  return static_cast<WORD>(AfxGetConfigInt(L"config", key, defaultPort));
}

}  // namespace

CVoiceSev::CVoiceSev()
    : m_voiceEndPort(configuredPort(L"voiceendport", kVoiceEndPort)),
      m_udp(configuredPort(L"monitorport", kMonitorPushPort)) {
  m_voiceEnd.lastSeen = NowSeconds();
}

CVoiceSev::~CVoiceSev() { StopManager(); }

bool CVoiceSev::StartManager(const wchar_t* serverAddress) {
  m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_hStop) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->::CreateEvent faild.file:%s:%d", L"" __FILE__,
                static_cast<int>(GetLastError()));
    return false;
  }
  const WORD port = configuredPort(L"voiceport", kVoiceServicePort);

  m_db.OpenVoiceDb();
  if (!InitSystemTables()) {
    AfxLogWrite(AfxGetProgramLog(), L"初始化系统表失败！");
    return false;
  }
  if (!InitTimeCast()) {
    AfxLogWrite(AfxGetProgramLog(), L"初始化定时广播失败！");
    return false;
  }
  if (!AfxCreateINetModule(&m_pINetModule) || !m_pINetModule) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->AfxCreateINetModule fail.");
    return false;
  }
  m_pINetModule->SetCallback(this);
  if (m_pINetModule->Start(port, 0) != 0) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->m_pINetModule->Start fail!!!(ip=%s,port=%d)",
                serverAddress, static_cast<int>(port));
    return false;
  }
  AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::StartManager->m_pINetModule->Start ok!(ip=%s,port=%d)", serverAddress,
              static_cast<int>(m_pINetModule->GetListenPort()));
  LoadSysSet();
  LoadTimeCast();
  return Start();
}

void CVoiceSev::StopManager() {
  if (m_pINetModule) {
    m_pINetModule->Stop();
    m_pINetModule->Release();
    m_pINetModule = nullptr;
  }
  m_db.Close();
  if (m_hStop) {
    SetEvent(m_hStop);
    Stop();
    CloseHandle(m_hStop);
    m_hStop = nullptr;
  }
  {
    AutoLock lock(m_monitorLock);
    m_monitors.clear();
  }
  AutoLock lock(m_clientLock);
  m_clients.clear();
}

WORD CVoiceSev::ListenPort() { return m_pINetModule ? m_pINetModule->GetListenPort() : 0; }

DWORD CVoiceSev::OnRunThread() {
  for (;;) {
    CheckVoiceEndTimeout();
    CheckClientTimeouts();
    CheckTimeCasts();
    if (WaitForSingleObject(m_hStop, 5000) != WAIT_TIMEOUT) break;
  }
  AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::OnRunThread quit.");
  return 0;
}

}  // namespace merix
