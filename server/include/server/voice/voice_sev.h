#pragma once
#include <server/db/extrapp_db.h>
#include <server/voice/voice_records.h>

#include <merix/netmodule.h>
#include <net/lock.h>
#include <net/package.h>
#include <net/socket_ex.h>
#include <net/thread_ex.h>
#include <net/udp_socket.h>

#include <json/value.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace merix {

// The voice service: seats, consoles and the voice end meet here; it keeps
// broadcasts and settings in "config\voice.db" and plays timed broadcasts.
class CVoiceSev : public INetCallback, public ThreadEx {
 public:
  CVoiceSev();
  ~CVoiceSev() override;

  bool StartManager(const wchar_t* serverAddress);
  void StopManager();
  // The port the service listens on, 0 while stopped.
  WORD ListenPort();

  int OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) override;
  void OnClose(INetModule* module, SOCKET connection) override;

  // One pass of each duty of the worker thread.
  void CheckVoiceEndTimeout();
  void CheckClientTimeouts();
  void CheckTimeCasts();

 protected:
  DWORD OnRunThread() override;

 private:
  using Handler = void (CVoiceSev::*)(INetModule*, SOCKET, package& request, package& reply);
  static Handler HandlerOf(DWORD command);

  // Registrations.
  void doMonitorHello(INetModule*, SOCKET, package&, package&);
  void doClientHello(INetModule*, SOCKET, package&, package&);
  void RegisterVoiceEnd(INetModule*, SOCKET, package&, package&);
  void doForwardToVoiceEnd(INetModule*, SOCKET, package&, package&);
  void doQueryOfflineClients(INetModule*, SOCKET, package&, package&);
  void AddMonitor(DWORD ip);
  void RegisterClient(const std::wstring& host, SOCKET socket, DWORD ip);
  std::shared_ptr<tagClientInfo> FindClient(DWORD ip);
  std::shared_ptr<tagClientInfo> FindClientBySocket(SOCKET socket);
  bool IsVoiceEndConnected();
  DWORD GetVoiceEndIp();

  // Relay.
  void doTransferMonitor(INetModule*, SOCKET, package&, package&);
  void doTransferClient(INetModule*, SOCKET, package&, package&);
  void FanOutToMonitors(const BYTE* datagram, DWORD length);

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
  bool InitSystemTables();
  bool InitTimeCast();
  bool CastExists(DWORD voiceid, DWORD voicetype);
  bool ThemeExists(const std::wstring& theme, DWORD voicetype);
  int FindThemeId(const std::wstring& theme);
  int FindCastTimeId(DWORD voiceid, const std::wstring& time);
  bool SysSetExists();
  bool WriteCast(const SqlStatement& statement);
  bool FirstInt(const SqlStatement& statement, int& value);

  // Settings.
  void doQuerySysSet(INetModule*, SOCKET, package&, package&);
  void doSaveSysSet(INetModule*, SOCKET, package&, package&);
  void doQueryClientSet(INetModule*, SOCKET, package&, package&);
  bool LoadSysSet();
  bool UpdateSysSet(const SysSetRow& row, bool save);
  MonitorOptions CopySettings();

  // Timed broadcasts and the voice end.
  bool LoadTimeCast();
  void PutTimeCast(const std::shared_ptr<tagTimeCastInfo>& entry);
  void EraseTimeCast(int id);
  void EraseTimeCastsOfVoice(int voiceid);
  void FireTimeCast(int id);
  bool PushToVoiceEnd(const std::string& json, DWORD command);

  INetModule* m_pINetModule = nullptr;
  HANDLE m_hStop = nullptr;
  ExtrappDb m_db;
  SocketEx m_voiceEndLink;
  const WORD m_voiceEndPort;
  CUDPSocket m_udp;

  CriticalSectionEx m_monitorLock;
  std::set<DWORD> m_monitors;

  CriticalSectionEx m_voiceEndLock;
  struct {
    SOCKET connection = INVALID_SOCKET;
    DWORD ip = 0;
    SOCKET socket = INVALID_SOCKET;
    BYTE connected = 0;
    DWORD lastSeen = 0;
  } m_voiceEnd;

  CriticalSectionEx m_clientLock;
  std::map<DWORD, std::shared_ptr<tagClientInfo>> m_clients;

  CriticalSectionEx m_settingsLock;
  MonitorOptions m_settings;
  BYTE m_settingsLoaded = 0;

  CriticalSectionEx m_timeCastLock;
  std::map<int, std::shared_ptr<tagTimeCastInfo>> m_timeCasts;
  std::wstring m_lastFiredMinute;  // "YYYY-MM-DD HH:MM" of the last job fired
  DWORD m_lastFiredVoiceId = 0;
};

}  // namespace merix
