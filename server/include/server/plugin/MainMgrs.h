#pragma once
#include <server/voice/CVoiceSev.h>

#include <net/thread_ex.h>

#include <memory>

namespace merix {

// The manager thread: brings the services up at the first 5-second tick at
// which "serverip" is known, and clears old log and dump files every 5 minutes.
class MainMgrs : public ThreadEx {
public:
    explicit MainMgrs(HANDLE pluginStop) : m_pluginStop(pluginStop) {}
    ~MainMgrs() override;

    // After the thread has ended.
    void StopServices();

    void StartVoiceSev();

protected:
    DWORD OnRunThread() override;

private:
    HANDLE m_pluginStop;
    // The cloud service joins here, started before the voice service on each tick.
    std::unique_ptr<CVoiceSev> m_voice;
    bool m_voiceStarted = false;
};

}  // namespace merix
