/*
 * Takes network events and passes them to the parts that do the work. OnReceive asks the gate
 * first, then finds the handler by command and calls it with the request and a prepared reply. The
 * handlers are thin: they drop the arguments their part does not need and forward the rest to
 * m_registry, m_relay, m_casts or m_settings. OnAccept and OnReceive return 0 whatever happens, so
 * a client learns the outcome from the reply package.
 */
#include <server/voice/voice_sev.h>

#include <net/protocol/voice_commands.h>

#include <merix/log.h>

namespace merix {

// The handlers share one signature, even where they ignore most of it, so that a single pointer
// type fits them all. A new command needs a case here; without one, OnReceive answers with an
// error.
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
    // These five commands share a handler that stores CMD_TEXT_VOICE and returns at once for the
    // other four, which thus get a reply with nothing but its header.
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

// The gate is told of a connection here and again in OnClose.
int CVoiceSev::OnAccept(INetModule* module, SOCKET connection) {
  m_gate.OnAccept(module, connection);
  return 0;
}

int CVoiceSev::OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) {
  package in(request, PackageLength(request));
  // The gate decides by peer, command and role, and the role also depends on whether the request
  // has a body after its header. A refused request gets no reply and reaches no handler. The check
  // comes before the lookup, so unknown commands have to pass it too.
  const DWORD peer = PeerGate::PeerOf(module, connection);
  if (!m_gate.Admits(peer, in.Command(), VoiceCommandRole(in.Command(), in.Length() > PACKAGE_HEADER_SIZE))) {
    PeerGate::NoReply(reply);
    return 0;
  }
  package out;
  // The reply repeats the command and sequence of the request, which lets the client match the
  // two. This must come before SetError or a handler writes to it.
  out.Init(reply, in.Command(), in.Sequence());
  const Handler handler = HandlerOf(in.Command());
  if (!handler) {
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::OnReceive[unknow command]!!!");
    out.SetError(L"unknow command.");
    return 0;
  }
  // Exceptions end here instead of running into the network module. The reply is not reset, so it
  // keeps what the handler wrote before the throw.
  try {
    (this->*handler)(module, connection, in, out);
  } catch (...) {
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::OnReceive catch!!!");
  }
  return 0;
}

// The registry finds the connection through its module, while the gate goes by the socket alone.
void CVoiceSev::OnClose(INetModule* module, SOCKET connection) {
  m_registry.OnClose(module, connection);
  m_gate.OnClose(connection);
}

// Each handler hands the request to the part that owns what it touches.
void CVoiceSev::doMonitorHello(INetModule* module, SOCKET connection, package&, package& reply) {
  m_registry.doMonitorHello(module, connection, reply);
}
// The reply is not passed on, so the client gets the bare header.
void CVoiceSev::doClientHello(INetModule* module, SOCKET connection, package& request, package&) {
  m_registry.doClientHello(module, connection, request);
}
// The connection itself is what gets registered; the request body is not passed on.
void CVoiceSev::RegisterVoiceEnd(INetModule* module, SOCKET connection, package&, package&) {
  m_registry.RegisterVoiceEnd(module, connection);
}
// The registry gets neither the sender's connection nor the reply, so nothing it does shows in the
// answer.
void CVoiceSev::doForwardToVoiceEnd(INetModule* module, SOCKET, package& request, package&) {
  m_registry.doForwardToVoiceEnd(module, request);
}
void CVoiceSev::doQueryOfflineClients(INetModule*, SOCKET, package&, package& reply) {
  m_registry.doQueryOfflineClients(reply);
}

// The relay gets the sender's connection and the reply in this direction, but neither of them in
// doTransferClient.
void CVoiceSev::doTransferMonitor(INetModule* module, SOCKET connection, package& request, package& reply) {
  m_relay.doTransferMonitor(module, connection, request, reply);
}
void CVoiceSev::doTransferClient(INetModule* module, SOCKET, package& request, package&) {
  m_relay.doTransferClient(module, request);
}

// The list queries take no parameters, so a request body is ignored.
void CVoiceSev::doQueryNomalCast(INetModule*, SOCKET, package&, package& reply) { m_casts.doQueryNomalCast(reply); }
void CVoiceSev::doQueryTimeCast(INetModule*, SOCKET, package&, package& reply) { m_casts.doQueryTimeCast(reply); }
void CVoiceSev::doQuerySetTimeCast(INetModule*, SOCKET, package&, package& reply) { m_casts.doQuerySetTimeCast(reply); }
void CVoiceSev::doQueryTextVoice(INetModule*, SOCKET, package&, package& reply) { m_casts.doQueryTextVoice(reply); }
void CVoiceSev::doDeleteNomalCast(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doDeleteNomalCast(request, reply);
}
// Adding or changing a common broadcast, like saving or deleting a text voice, reports no outcome.
// A client has to query the list again to see whether it worked.
void CVoiceSev::doAddNomalCast(INetModule*, SOCKET, package& request, package&) { m_casts.doAddNomalCast(request); }
void CVoiceSev::doModifyNomalCast(INetModule*, SOCKET, package& request, package&) {
  m_casts.doModifyNomalCast(request);
}
void CVoiceSev::doSaveTextVoice(INetModule*, SOCKET, package& request, package&) { m_casts.doSaveTextVoice(request); }
void CVoiceSev::doDeleteTextVoice(INetModule*, SOCKET, package& request, package&) {
  m_casts.doDeleteTextVoice(request);
}
// Changes to play times and timed themes do report back, so both packages are passed on.
void CVoiceSev::doModifyCastTime(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doModifyCastTime(request, reply);
}
void CVoiceSev::doAddCastTime(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doAddCastTime(request, reply);
}
void CVoiceSev::doDeleteCastTime(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doDeleteCastTime(request, reply);
}
void CVoiceSev::doDeleteTimeCast(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doDeleteTimeCast(request, reply);
}
void CVoiceSev::doAddTimeCastTheme(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doAddTimeCastTheme(request, reply);
}
void CVoiceSev::doModifyTimeCastTheme(INetModule*, SOCKET, package& request, package& reply) {
  m_casts.doModifyTimeCastTheme(request, reply);
}

// Both settings queries ignore the request body; saving needs it and also fills the reply.
void CVoiceSev::doQuerySysSet(INetModule*, SOCKET, package&, package& reply) { m_settings.doQuerySysSet(reply); }
void CVoiceSev::doSaveSysSet(INetModule*, SOCKET, package& request, package& reply) {
  m_settings.doSaveSysSet(request, reply);
}
void CVoiceSev::doQueryClientSet(INetModule*, SOCKET, package&, package& reply) { m_settings.doQueryClientSet(reply); }

}  // namespace merix
