#include <server/voice/voice_sev.h>

#include <server/voice/voice_json.h>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/text.h>
#include <net/text_conv.h>

#include <vector>

namespace merix {

namespace {

constexpr DWORD kSilenceSeconds = 30;
constexpr DWORD kMaxOfflineAddresses = 16373;  // what fits into one reply

}  // namespace

void CVoiceSev::doMonitorHello(INetModule* module, SOCKET connection, package&, package& reply) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  module->GetConnInfo(connection, &socket, &ip);
  AddMonitor(ip);
  reply.WriteByte(IsVoiceEndConnected() ? 1 : 0);
  reply.WriteU32(GetVoiceEndIp());
}

void CVoiceSev::AddMonitor(DWORD ip) {
  AutoLock lock(m_monitorLock);
  m_monitors.insert(ip);
}

bool CVoiceSev::IsVoiceEndConnected() {
  AutoLock lock(m_voiceEndLock);
  return m_voiceEnd.connected != 0;
}

DWORD CVoiceSev::GetVoiceEndIp() {
  AutoLock lock(m_voiceEndLock);
  return m_voiceEnd.ip;
}

void CVoiceSev::doClientHello(INetModule* module, SOCKET connection, package& request, package&) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  module->GetConnInfo(connection, &socket, &ip);
  char name[1024];
  request.ReadStr1023(name);
  std::wstring host;
  AnsiToWide(name, host);
  RegisterClient(host, socket, ip);
}

void CVoiceSev::RegisterClient(const std::wstring& host, SOCKET socket, DWORD ip) {
  AutoLock lock(m_clientLock);
  auto& client = m_clients[ip];
  if (!client) {
    client = std::make_shared<tagClientInfo>();
    client->host = host;
    client->ip = ip;
  }
  client->socket = socket;
  client->lastSeen = NowSeconds();
  client->connected = 1;
}

std::shared_ptr<tagClientInfo> CVoiceSev::FindClient(DWORD ip) {
  AutoLock lock(m_clientLock);
  const auto it = m_clients.find(ip);
  return it == m_clients.end() ? nullptr : it->second;
}

std::shared_ptr<tagClientInfo> CVoiceSev::FindClientBySocket(SOCKET socket) {
  AutoLock lock(m_clientLock);
  for (const auto& [ip, client] : m_clients)
    if (client->socket == socket) return client;
  return nullptr;
}

void CVoiceSev::CheckClientTimeouts() {
  const DWORD now = NowSeconds();
  // Read once per pass: the seat map stays locked while it is walked.
  const bool debug = AfxGetConfigInt(L"config", L"debug", 0) != 0;
  AutoLock lock(m_clientLock);
  for (const auto& [ip, client] : m_clients) {
    if (client->lastSeen + kSilenceSeconds >= now) continue;
    client->connected = 0;
    client->socket = INVALID_SOCKET;
    if (debug) {
      wchar_t dotted[20];
      AfxIpToText(ip, dotted, 20);
      AfxLogWrite(AfxGetProgramLog(), L"客户端[%s]断开...", dotted);
    }
  }
}

void CVoiceSev::doQueryOfflineClients(INetModule*, SOCKET, package&, package& reply) {
  std::vector<DWORD> gone;
  {
    AutoLock lock(m_clientLock);
    for (const auto& [ip, client] : m_clients)
      if (!client->connected && gone.size() < kMaxOfflineAddresses) gone.push_back(ip);
  }
  reply.WriteU32(static_cast<DWORD>(gone.size()));
  for (const DWORD ip : gone) reply.WriteU32(ip);
}

void CVoiceSev::RegisterVoiceEnd(INetModule* module, SOCKET connection, package&, package&) {
  SOCKET replaced = INVALID_SOCKET;
  {
    AutoLock lock(m_voiceEndLock);
    if (connection != m_voiceEnd.connection) replaced = m_voiceEnd.connection;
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

void CVoiceSev::CheckVoiceEndTimeout() {
  AutoLock lock(m_voiceEndLock);
  if (m_voiceEnd.lastSeen + kSilenceSeconds < NowSeconds()) m_voiceEnd.connected = 0;
}

void CVoiceSev::doForwardToVoiceEnd(INetModule* module, SOCKET, package& request, package&) {
  SOCKET target = INVALID_SOCKET;
  {
    AutoLock lock(m_voiceEndLock);
    if (m_voiceEnd.connected) target = m_voiceEnd.connection;
  }
  if (target != INVALID_SOCKET) module->Send(target, request.Data(), request.Length());
}

}  // namespace merix
