#include <server/voice/voice_registry.h>

#include <server/voice/voice_json.h>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/text.h>
#include <net/package.h>
#include <net/text_conv.h>

#include <algorithm>

namespace merix {

namespace {

constexpr DWORD kSilenceSeconds = 30;
constexpr DWORD kMaxOfflineAddresses = 16373;  // what fits into one reply

}  // namespace

VoiceRegistry::VoiceRegistry(WORD consolePushPort, ConsoleSessions& consoles)
    : m_udp(consolePushPort), m_consoles(consoles) {
  AutoLock lock(m_voiceEndLock);
  m_voiceEnd.lastSeen = NowSeconds();
}

void VoiceRegistry::doMonitorHello(INetModule* module, SOCKET connection, package& reply) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  module->GetConnInfo(connection, &socket, &ip);
  AddMonitor(ip);
  reply.WriteByte(IsVoiceEndConnected() ? 1 : 0);
  reply.WriteU32(GetVoiceEndIp());
}

void VoiceRegistry::AddMonitor(DWORD ip) {
  AutoLock lock(m_monitorLock);
  m_monitors.insert(ip);
}

void VoiceRegistry::FanOutToMonitors(const BYTE* datagram, DWORD length) {
  const DWORD now = NowSeconds();
  AutoLock lock(m_monitorLock);
  for (auto it = m_monitors.begin(); it != m_monitors.end();) {
    // An address whose console time is over gets no more calls or chats until it logs on and says
    // hello again.
    if (!m_consoles.IsConsole(*it, now)) {
      it = m_monitors.erase(it);
      continue;
    }
    m_udp.SendUdpNotify(length, *it, datagram);
    ++it;
  }
}

void VoiceRegistry::doClientHello(INetModule* module, SOCKET connection, package& request) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  module->GetConnInfo(connection, &socket, &ip);
  char name[1024];
  request.ReadStr1023(name);
  RegisterClient(name, socket, ip);
}

// A seat keeps the name of its first hello, so only that one is converted.
void VoiceRegistry::RegisterClient(const char* name, SOCKET socket, DWORD ip) {
  AutoLock lock(m_clientLock);
  const auto [it, added] = m_clients.try_emplace(ip);
  tagClientInfo& client = it->second;
  if (added) {
    AnsiToWide(name, client.host);
    client.ip = ip;
  }
  client.socket = socket;
  client.lastSeen = NowSeconds();
  client.connected = 1;
}

tagClientInfo* VoiceRegistry::FindClient(DWORD ip) {
  const auto it = m_clients.find(ip);
  return it == m_clients.end() ? nullptr : &it->second;
}

tagClientInfo* VoiceRegistry::FindClientBySocket(SOCKET socket) {
  for (auto& [ip, client] : m_clients)
    if (client.socket == socket) return &client;
  return nullptr;
}

SOCKET VoiceRegistry::ConnectedClientSocket(DWORD ip) {
  AutoLock lock(m_clientLock);
  const tagClientInfo* client = FindClient(ip);
  return client && client->connected ? client->socket : INVALID_SOCKET;
}

void VoiceRegistry::CheckClientTimeouts() {
  const DWORD now = NowSeconds();
  // Read once per pass: the seat map stays locked while it is walked.
  const bool debug = AfxGetConfigInt(L"config", L"debug", 0) != 0;
  AutoLock lock(m_clientLock);
  for (auto& [ip, client] : m_clients) {
    if (client.lastSeen + kSilenceSeconds >= now) continue;
    client.connected = 0;
    client.socket = INVALID_SOCKET;
    if (debug) {
      wchar_t dotted[20];
      AfxIpToText(ip, dotted, 20);
      AfxLogWrite(AfxGetProgramLog(), L"客户端[%s]断开...", dotted);
    }
  }
}

void VoiceRegistry::doQueryOfflineClients(package& reply) {
  std::vector<DWORD> gone;
  {
    AutoLock lock(m_clientLock);
    for (const auto& [ip, client] : m_clients)
      if (!client.connected) gone.push_back(ip);
  }
  // By the addresses' numbers, the lowest first when they do not all fit.
  std::sort(gone.begin(), gone.end());
  if (gone.size() > kMaxOfflineAddresses) gone.resize(kMaxOfflineAddresses);
  reply.WriteU32(static_cast<DWORD>(gone.size()));
  for (const DWORD ip : gone) reply.WriteU32(ip);
}

void VoiceRegistry::RegisterVoiceEnd(INetModule* module, SOCKET connection) {
  SOCKET replaced = INVALID_SOCKET;
  {
    AutoLock lock(m_voiceEndLock);
    if (connection != m_voiceEnd.connection) replaced = m_voiceEnd.connection;
    if (replaced != INVALID_SOCKET) m_replacedVoiceEnds.insert(replaced);
  }
  // The module notices the closed connection and reports it through OnClose.
  if (replaced != INVALID_SOCKET) module->Close(replaced);
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  module->GetConnInfo(connection, &socket, &ip);
  AutoLock lock(m_voiceEndLock);
  m_voiceEnd.connection = connection;
  m_voiceEnd.ip = ip;
  m_voiceEnd.socket = socket;
  m_voiceEnd.connected = 1;
  m_voiceEnd.lastSeen = NowSeconds();
}

void VoiceRegistry::CheckVoiceEndTimeout() {
  AutoLock lock(m_voiceEndLock);
  if (m_voiceEnd.lastSeen + kSilenceSeconds < NowSeconds()) m_voiceEnd.connected = 0;
}

bool VoiceRegistry::IsVoiceEndConnected() {
  AutoLock lock(m_voiceEndLock);
  return m_voiceEnd.connected != 0;
}

DWORD VoiceRegistry::GetVoiceEndIp() {
  AutoLock lock(m_voiceEndLock);
  return m_voiceEnd.ip;
}

void VoiceRegistry::doForwardToVoiceEnd(INetModule* module, package& request) {
  SOCKET target = INVALID_SOCKET;
  {
    AutoLock lock(m_voiceEndLock);
    if (m_voiceEnd.connected) target = m_voiceEnd.connection;
  }
  if (target != INVALID_SOCKET) module->Send(target, request.Data(), request.Length());
}

void VoiceRegistry::OnClose(INetModule* module, SOCKET connection) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  const bool known = module->GetConnInfo(connection, &socket, &ip);
  {
    AutoLock lock(m_voiceEndLock);
    const bool replaced = m_replacedVoiceEnds.erase(connection) != 0;
    if (!replaced && ((known && ip == m_voiceEnd.ip) || connection == m_voiceEnd.connection)) {
      m_voiceEnd.connected = 0;
      AfxLogWrite(AfxGetProgramLog(), L"语音端主动退出...");
    }
  }
  {
    AutoLock lock(m_clientLock);
    // A seat is registered under its connection's address: one look-up, not a walk over every seat
    // under the lock, while thousands of seats leave at once.
    tagClientInfo* client = known ? FindClient(ip) : FindClientBySocket(connection);
    if (!client || client->socket != connection) return;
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

void VoiceRegistry::Clear() {
  {
    AutoLock lock(m_monitorLock);
    m_monitors.clear();
  }
  AutoLock lock(m_clientLock);
  m_clients.clear();
}

}  // namespace merix
