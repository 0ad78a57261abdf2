#include <server/voice/voice_sev.h>

#include <server/voice/voice_commands.h>

#include <merix/log.h>
#include <merix/text.h>

namespace merix {

CVoiceSev::Handler CVoiceSev::HandlerOf(DWORD command) {
  switch (command) {
    case CMD_QUERY_NOMALCAST:
      return &CVoiceSev::doQueryNomalCast;
    case CMD_QUERY_TIMECAST:
      return &CVoiceSev::doQueryTimeCast;
    case CMD_DELETE_NOMALCAST:
      return &CVoiceSev::doDeleteNomalCast;
    case CMD_ADD_NOMALCAST:
      return &CVoiceSev::doAddNomalCast;
    case CMD_MODIFY_NOMALCAST:
      return &CVoiceSev::doModifyNomalCast;
    case CMD_PLAY_NOMALCAST:
    case CMD_TEXT_VOICE:
    case CMD_PLAY_TIMECAST:
    case CMD_CALL_ANNOUNCE:
    case CMD_NULLHOST_CAST:
      return &CVoiceSev::doSaveTextVoice;
    case CMD_MODIFY_CASTTIME:
      return &CVoiceSev::doModifyCastTime;
    case CMD_ADD_CASTTIME:
      return &CVoiceSev::doAddCastTime;
    case CMD_DELETE_CASTTIME:
      return &CVoiceSev::doDeleteCastTime;
    case CMD_MONITOR_HELLO:
      return &CVoiceSev::doMonitorHello;
    case CMD_CALLADMIN:
    case CMD_SENDMSG2MONITOR:
      return &CVoiceSev::doTransferMonitor;
    case CMD_CALLADMIN_VOICE:
      return &CVoiceSev::doForwardToVoiceEnd;
    case CMD_VOICEEND_HELLO:
      return &CVoiceSev::RegisterVoiceEnd;
    case CMD_SENDMSG2CLIENT:
      return &CVoiceSev::doTransferClient;
    case CMD_CLIENT_HELLO:
      return &CVoiceSev::doClientHello;
    case CMD_QUERY_TEXTVOICE:
      return &CVoiceSev::doQueryTextVoice;
    case CMD_DELETE_TEXTVOICE:
      return &CVoiceSev::doDeleteTextVoice;
    case CMD_DELETE_TIMECAST:
      return &CVoiceSev::doDeleteTimeCast;
    case CMD_ADD_TIMECAST_THEME:
      return &CVoiceSev::doAddTimeCastTheme;
    case CMD_MODIFY_TIMECAST_THEME:
      return &CVoiceSev::doModifyTimeCastTheme;
    case CMD_QUERY_CLIENTSET:
      return &CVoiceSev::doQueryClientSet;
    case CMD_QUERY_OFFLINE_CLIENTS:
      return &CVoiceSev::doQueryOfflineClients;
    case CMD_QUERY_SYSSET:
      return &CVoiceSev::doQuerySysSet;
    case CMD_SAVE_SYSSET:
      return &CVoiceSev::doSaveSysSet;
    case CMD_QUERY_SETTIMECAST:
      return &CVoiceSev::doQuerySetTimeCast;
    default:
      return nullptr;
  }
}

int CVoiceSev::OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) {
  package in(request, PackageLength(request));
  package out;
  out.Init(reply, in.Command(), in.Sequence());
  const Handler handler = HandlerOf(in.Command());
  if (!handler) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::OnReceive[unknow command]!!!");
    out.SetError(L"unknow command.");
    return 0;
  }
  try {
    (this->*handler)(module, connection, in, out);
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::OnReceive catch!!!");
  }
  return 0;
}

void CVoiceSev::OnClose(INetModule* module, SOCKET connection) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  const bool known = module->GetConnInfo(connection, &socket, &ip);
  {
    AutoLock lock(m_voiceEndLock);
    if ((known && ip == m_voiceEnd.ip) || connection == m_voiceEnd.connection) {
      m_voiceEnd.connected = 0;
      AfxLogWrite(AfxGetProgramLog(), L"语音端主动退出...");
    }
  }
  const std::shared_ptr<tagClientInfo> client = FindClientBySocket(connection);
  if (!client) return;
  {
    AutoLock lock(m_clientLock);
    client->connected = 0;
    client->socket = INVALID_SOCKET;
  }
  if (known) {
    wchar_t dotted[20];
    AfxIpToText(ip, dotted, 20);
    AfxLogWrite(AfxGetProgramLog(), L"客户端[%s:%u]主动退出...", dotted, static_cast<unsigned>(connection));
  } else {
    AfxLogWrite(AfxGetProgramLog(), L"客户端[%u]被服务端踢出...", static_cast<unsigned>(connection));
  }
}

}  // namespace merix
