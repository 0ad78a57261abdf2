/*
 * Starts the voice service from a worker thread that wakes every five seconds until the stop event
 * is set, and calls the clean-up of old files once five minutes have added up. The service gets
 * one start attempt, in the first tick that finds an address. StopServices may be called again
 * after the service is gone.
 */
#include <server/plugin/MainMgrs.h>

#include <merix/config.h>
#include <merix/log.h>
#include <net/old_files.h>
#include <win/sync.h>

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

}  // namespace

MainMgrs::~MainMgrs() {
    // The thread goes first: a tick still running could create the service after StopServices()
    // had found none.
    Stop();
    StopServices();
}

DWORD MainMgrs::OnRunThread() {
    DWORD elapsed = 0;
    while (WaitForSingleObject(m_pluginStop, kTickMs) == WAIT_TIMEOUT) {
        elapsed += kTickMs;
        if (elapsed >= kCleanUpMs)
            DeleteOldFilesInDirs(elapsed, m_pluginStop);
        StartVoiceSev();
    }
    return 0;
}

void MainMgrs::StartVoiceSev() {
    const std::wstring address = serverAddress();
    if (address.empty() || m_voiceStarted)
        return;
    m_voice = std::make_unique<CVoiceSev>();
    if (m_voice->StartManager(address.c_str())) {
        AfxLogWrite(AfxGetProgramLog(), L"VoiceSev is started...");
    } else {
        m_voice->StopManager();
        m_voice.reset();
        AfxLogWrite(AfxGetProgramLog(), L"VoiceSev start error...");
    }
    m_voiceStarted = true;  // a failed start waits for the next start of the plug-in
}

void MainMgrs::StopServices() {
    if (m_voice) {
        m_voice->StopManager();
        m_voice.reset();
    }
}

}  // namespace merix
