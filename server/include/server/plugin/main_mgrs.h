#pragma once
#include <server/cloud/cloud_sev.h>
#include <server/voice/voice_sev.h>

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

  void StartCloudSev();
  void StartVoiceSev();

 protected:
  DWORD OnRunThread() override;

 private:
  HANDLE m_pluginStop;
  // The logged-on consoles: the cloud service checks the logon, both services trust it.
  ConsoleSessions m_consoles;
  std::unique_ptr<CCloudSev> m_cloud;
  bool m_cloudStarted = false;
  std::unique_ptr<CVoiceSev> m_voice;
  bool m_voiceStarted = false;
};

}  // namespace merix
