#pragma once
#include <server/db/extrapp_db.h>
#include <server/roles/console_sessions.h>
#include <server/roles/peer_gate.h>
#include <server/voice/time_cast_scheduler.h>
#include <server/voice/voice_cast_store.h>
#include <server/voice/voice_end_link.h>
#include <server/voice/voice_registry.h>
#include <server/voice/voice_relay.h>
#include <server/voice/voice_settings_store.h>

#include <merix/netmodule.h>
#include <net/package.h>
#include <net/thread_ex.h>

namespace merix {

// The voice service: seats, consoles and the voice end meet here; it keeps
// broadcasts and settings in "config\voice.db" and plays timed broadcasts.
// Its state lives in its parts, each with its own lock; the handlers forward to them.
// Jobs for the voice end only wait in its link's queue: no handler and no pass waits on the voice
// end. Locks held together, always in this order: the time-cast map, then the voice-end link's
// queue (a due broadcast is queued under the map lock); the settings, then the
// database's (a saved set is stored under the settings lock); the console set, then the console
// record's and the UDP sender's (the fan-out); the gate's links, then the console record's.
// Besides the log's own, no other lock is taken under one of these.
class CVoiceSev : public INetCallback, public ThreadEx {
 public:
  // consoles: the record of logged-on consoles, shared with the cloud service that checks the logon.
  // The seat addresses kept are those of "config"/"maxseatrecords".
  explicit CVoiceSev(ConsoleSessions& consoles);
  ~CVoiceSev() override;

  bool StartManager(const wchar_t* serverAddress);
  void StopManager();
  // The port the service listens on, 0 while stopped.
  WORD ListenPort();

  int OnAccept(INetModule* module, SOCKET connection) override;
  int OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) override;
  void OnClose(INetModule* module, SOCKET connection) override;

  // One pass of each duty of the worker thread.
  void CheckVoiceEndTimeout();
  void CheckClientTimeouts();
  void CheckTimeCasts();
  // True once the jobs queued for the voice end have all been tried, within the time.
  bool WaitForVoiceEndJobs(DWORD milliseconds);

 protected:
  DWORD OnRunThread() override;

 private:
  CVoiceSev(ConsoleSessions& consoles, size_t seatRecords);

  using Handler = void (CVoiceSev::*)(INetModule*, SOCKET, package& request, package& reply);
  static Handler HandlerOf(DWORD command);

  // Registrations.
  void doMonitorHello(INetModule*, SOCKET, package&, package&);
  void doClientHello(INetModule*, SOCKET, package&, package&);
  void RegisterVoiceEnd(INetModule*, SOCKET, package&, package&);
  void doForwardToVoiceEnd(INetModule*, SOCKET, package&, package&);
  void doQueryOfflineClients(INetModule*, SOCKET, package&, package&);

  // Relay.
  void doTransferMonitor(INetModule*, SOCKET, package&, package&);
  void doTransferClient(INetModule*, SOCKET, package&, package&);

  // Broadcast store.
  void doQueryNomalCast(INetModule*, SOCKET, package&, package&);
  void doQueryTimeCast(INetModule*, SOCKET, package&, package&);
  void doQuerySetTimeCast(INetModule*, SOCKET, package&, package&);
  void doQueryTextVoice(INetModule*, SOCKET, package&, package&);
  void doDeleteNomalCast(INetModule*, SOCKET, package&, package&);
  void doAddNomalCast(INetModule*, SOCKET, package&, package&);
  void doModifyNomalCast(INetModule*, SOCKET, package&, package&);
  void doSaveTextVoice(INetModule*, SOCKET, package&, package&);
  void doDeleteTextVoice(INetModule*, SOCKET, package&, package&);
  void doModifyCastTime(INetModule*, SOCKET, package&, package&);
  void doAddCastTime(INetModule*, SOCKET, package&, package&);
  void doDeleteCastTime(INetModule*, SOCKET, package&, package&);
  void doDeleteTimeCast(INetModule*, SOCKET, package&, package&);
  void doAddTimeCastTheme(INetModule*, SOCKET, package&, package&);
  void doModifyTimeCastTheme(INetModule*, SOCKET, package&, package&);

  // Settings.
  void doQuerySysSet(INetModule*, SOCKET, package&, package&);
  void doSaveSysSet(INetModule*, SOCKET, package&, package&);
  void doQueryClientSet(INetModule*, SOCKET, package&, package&);

  // Set by StartManager and StopManager alone, on the thread that runs the service.
  INetModule* m_pINetModule = nullptr;
  PeerGate m_gate;
  ExtrappDb m_db;
  VoiceRegistry m_registry;
  VoiceEndLink m_voiceEnd;
  VoiceSettingsStore m_settings;
  TimeCastScheduler m_timeCasts;
  VoiceCastStore m_casts;
  VoiceRelay m_relay;
};

}  // namespace merix
