// The voice end's registration with the voice service: a hello (0xA010) on a link of its own,
// sent from the voice end's own address and again every few seconds, since the service counts a
// voice end silent for 30 s, or one whose link closed, as gone.
#pragma once

#include <net/stop_signal.h>
#include <win/types.h>

#include <functional>
#include <string>
#include <thread>

class VoiceEndHello {
 public:
  // Told each time the registration holds or fails, after a change.
  using Report = std::function<void(bool registered)>;

  VoiceEndHello(std::wstring service, WORD port, DWORD ownAddress, Report report);
  ~VoiceEndHello();
  VoiceEndHello(const VoiceEndHello&) = delete;
  VoiceEndHello& operator=(const VoiceEndHello&) = delete;

  void Start();
  void Stop();

 private:
  void Run();
  bool SayHello(SOCKET& link);

  const std::wstring m_service;
  const WORD m_port;
  const DWORD m_ownAddress;
  const Report m_report;
  StopSignal m_stop;
  std::thread m_thread;
};
