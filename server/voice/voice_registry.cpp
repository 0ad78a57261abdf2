#include <server/voice/voice_registry.h>

#include <server/voice/relayed_texts.h>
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

std::wstring dottedText(DWORD ip) {
  wchar_t dotted[20];
  AfxIpToText(ip, dotted, 20);
  return dotted;
}

}  // namespace

VoiceRegistry::VoiceRegistry(WORD consolePushPort, ConsoleSessions& consoles, size_t addressBound)
    : m_addressBound(addressBound), m_udp(consolePushPort), m_consoles(consoles), m_clients(addressBound) {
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

// Consoles must log on, yet their set is kept within the seats' bound all the same: when it is
// full, addresses that are no consoles any more leave first.
void VoiceRegistry::AddMonitor(DWORD ip) {
  const DWORD now = NowSeconds();
  bool log = false;
  {
    AutoLock lock(m_monitorLock);
    if (m_monitors.size() >= m_addressBound && !m_monitors.contains(ip))
      std::erase_if(m_monitors, [&](DWORD monitor) { return !m_consoles.IsConsole(monitor, now); });
    if (m_monitors.size() < m_addressBound || m_monitors.contains(ip))
      m_monitors.insert(ip);
    else
      log = m_monitorsFullLog.Due(now);
  }
  if (log)
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::AddMonitor->%u consoles take the pushes: %s is not added",
                static_cast<unsigned>(m_addressBound), dottedText(ip).c_str());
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

// A seat keeps the name of its first hello, so only that one is cut and converted.
void VoiceRegistry::RegisterClient(const char* name, SOCKET socket, DWORD ip) {
  bool log = false;
  {
    AutoLock lock(m_clientLock);
    bool added = false;
    if (SeatTable::Entry* entry = m_clients.FindOrAdd(ip, added)) {
      tagClientInfo& client = entry->record;
      if (added) {
        AnsiToWide(RelayedName(name).c_str(), client.host);
        client.ip = ip;
      }
      client.socket = socket;
      client.lastSeen = NowSeconds();
      client.connected = 1;
      m_clients.Hold(*entry);
      return;
    }
    log = m_clientsFullLog.Due(NowSeconds());
  }
  if (log)
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::doClientHello->%u seats are connected: %s is answered, not kept",
                static_cast<unsigned>(m_addressBound), dottedText(ip).c_str());
}

VoiceRegistry::SeatTable::Entry* VoiceRegistry::FindClientBySocket(SOCKET socket) {
  for (SeatTable::Entry& entry : m_clients)
    if (entry.record.socket == socket) return &entry;
  return nullptr;
}

void VoiceRegistry::MarkGone(SeatTable::Entry& entry) {
  entry.record.connected = 0;
  entry.record.socket = INVALID_SOCKET;
  m_clients.MarkNewest(entry);
}

SOCKET VoiceRegistry::ConnectedClientSocket(DWORD ip) {
  AutoLock lock(m_clientLock);
  const SeatTable::Entry* entry = m_clients.Find(ip);
  return entry && entry->record.connected ? entry->record.socket : INVALID_SOCKET;
}

void VoiceRegistry::CheckClientTimeouts() {
  const DWORD now = NowSeconds();
  // Read once per pass: the seat map stays locked while it is walked.
  const bool debug = AfxGetConfigInt(L"config", L"debug", 0) != 0;
  AutoLock lock(m_clientLock);
  for (SeatTable::Entry& entry : m_clients) {
    const tagClientInfo& client = entry.record;
    if (client.lastSeen + kSilenceSeconds >= now) continue;
    if (client.connected) MarkGone(entry);
    if (debug)
      AfxLogNoise(AfxGetProgramLog(), L"客户端[%s]断开...(%s)", dottedText(entry.ip()).c_str(), client.host.c_str());
  }
}

// The bound keeps the list within one reply.
void VoiceRegistry::doQueryOfflineClients(package& reply) {
  std::vector<DWORD> gone;
  {
    AutoLock lock(m_clientLock);
    gone.reserve(m_clients.Size());
    for (const SeatTable::Entry& entry : m_clients)
      if (!entry.record.connected) gone.push_back(entry.ip());
  }
  std::sort(gone.begin(), gone.end());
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
      // Its connection is no more: a later registration has none to close, whatever takes its
      // number next.
      if (connection == m_voiceEnd.connection) m_voiceEnd.connection = INVALID_SOCKET;
      if (m_voiceEnd.connected) AfxLogWrite(AfxGetProgramLog(), L"语音端主动退出...");
      m_voiceEnd.connected = 0;
    }
  }
  {
    AutoLock lock(m_clientLock);
    // A seat is registered under its connection's address: one look-up, not a walk over every seat
    // under the lock, while thousands of seats leave at once.
    SeatTable::Entry* entry = known ? m_clients.Find(ip) : FindClientBySocket(connection);
    if (!entry || entry->record.socket != connection) return;
    MarkGone(*entry);
  }
  if (known)
    AfxLogNoise(AfxGetProgramLog(), L"客户端[%s:%lld]主动退出...", dottedText(ip).c_str(),
                static_cast<long long>(connection));
  else
    AfxLogNoise(AfxGetProgramLog(), L"客户端[%lld]被服务端踢出...", static_cast<long long>(connection));
}

void VoiceRegistry::Clear() {
  {
    AutoLock lock(m_monitorLock);
    m_monitors.clear();
  }
  AutoLock lock(m_clientLock);
  m_clients.Clear();
}

}  // namespace merix
