#include <server/plugin/main_mgrs.h>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/paths.h>
#include <net/old_files.h>
#include <server/dbmanager/db_manager.h>
#include <win/sync.h>

#include <filesystem>
#include <fstream>

namespace merix {

namespace {

constexpr DWORD kTickMs = 5000;
constexpr DWORD kCleanUpMs = 300000;

// "serverip", empty when not configured.
std::wstring serverAddress() {
  wchar_t address[260] = {};
  AfxGetConfigString(L"config", L"serverip", address, 260, L"127.0.0.1");
  return address;
}

// Says in "<name>.port" of the program folder which port a started service listens on, so that
// whoever configured port 0 (a test) learns the one the system chose. Written whole or not at all.
void tellListenPort(const wchar_t* name, WORD port) {
  const std::filesystem::path file(AfxGetModulePath((std::wstring(name) + L".port").c_str()));
  std::filesystem::path partial = file;
  partial += ".partial";
  std::error_code ignored;
  if (std::ofstream(partial) << port) std::filesystem::rename(partial, file, ignored);
}

// One start attempt of a service once "serverip" is known; a failed start (its port taken, say)
// is tried again at the next tick.
template <typename Service, typename Make>
void startOnce(std::unique_ptr<Service>& service, bool& started, Make make, const wchar_t* name,
               const wchar_t* startedText, const wchar_t* errorText) {
  const std::wstring address = serverAddress();
  if (address.empty() || started) return;
  service = make();
  if (service->StartManager(address.c_str())) {
    AfxLogWrite(AfxGetProgramLog(), startedText);
    tellListenPort(name, service->ListenPort());
    started = true;
  } else {
    service->StopManager();
    service.reset();
    AfxLogWrite(AfxGetProgramLog(), errorText);
  }
}

}  // namespace

MainMgrs::~MainMgrs() {
  Stop();
  StopServices();
}

DWORD MainMgrs::OnRunThread() {
  DWORD elapsed = 0;
  while (WaitForSingleObject(m_pluginStop, kTickMs) == WAIT_TIMEOUT) {
    elapsed += kTickMs;
    if (elapsed >= kCleanUpMs) DeleteOldFilesInDirs(elapsed, m_pluginStop);
    StartCloudSev();
    StartVoiceSev();
  }
  return 0;
}

void MainMgrs::StartCloudSev() {
  startOnce(
      m_cloud, m_cloudStarted, [this] { return std::make_unique<CCloudSev>(DbManager::Instance(), m_consoles); },
      L"CloudSev", L"CloudSev is started...", L"CloudSev start error...");
}

void MainMgrs::StartVoiceSev() {
  startOnce(
      m_voice, m_voiceStarted, [this] { return std::make_unique<CVoiceSev>(m_consoles); }, L"VoiceSev",
      L"VoiceSev is started...", L"VoiceSev start error...");
}

void MainMgrs::StopServices() {
  if (m_cloud) {
    m_cloud->StopManager();
    m_cloud.reset();
  }
  if (m_voice) {
    m_voice->StopManager();
    m_voice.reset();
  }
}

}  // namespace merix
