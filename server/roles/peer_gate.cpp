/*
 * Decides whether a peer may send a command, given the role the command calls for. BindRole ties a
 * role to a configured address, while the console role is looked up in the shared console record.
 * OnAccept and OnClose feed that record with the links of this service, remembering the address of
 * each connection. Refusals go to a log of their own, which FlushLog brings up to date.
 */
#include <server/roles/peer_gate.h>

#include <merix/config.h>
#include <merix/log.h>
#include <net/package.h>
#include <win/clock.h>

#include <arpa/inet.h>

#include <cstring>

namespace merix {

namespace {

DWORD Now() { return static_cast<DWORD>(ClockNowSeconds()); }

}  // namespace

PeerGate::PeerGate(std::wstring service, ConsoleSessions& consoles)
    : m_service(std::move(service)), m_consoles(consoles), m_refusals(m_service) {}

PeerGate::~PeerGate() {
  AutoLock lock(m_linkLock);
  // The console record is shared and outlives the gate. Links not handed back here would count as
  // open there and keep a logged-on address a console without end.
  for (const auto& [connection, ip] : m_links) m_consoles.LinkClosed(ip);
  m_links.clear();
}

void PeerGate::BindRole(PeerRole role, const wchar_t* key) {
  wchar_t text[64] = {};
  AfxGetConfigString(L"config", key, text, 64, L"");
  Binding& binding = m_bindings[static_cast<size_t>(role)];
  if (!text[0]) {
    binding = Binding{};
    AfxLogWrite(AfxGetProgramLog(), L"%s::StartManager->\"%s\" is empty: the %s role is open to any address",
                m_service.c_str(), key, RoleName(role));
    return;
  }
  std::string narrow(text, text + std::wcslen(text));
  in_addr address{};
  if (::inet_pton(AF_INET, narrow.c_str(), &address) != 1) {
    binding = Binding{Binding::Holder::Nobody, 0};
    AfxLogWrite(AfxGetProgramLog(), L"%s::StartManager->\"%s\"=%s is not an address: nobody holds the %s role",
                m_service.c_str(), key, text, RoleName(role));
    return;
  }
  // s_addr is in network byte order, the form Admits compares with the peer's address as it
  // stands.
  binding = Binding{Binding::Holder::OneAddress, address.s_addr};
}

std::optional<DWORD> PeerGate::BoundAddress(PeerRole role) const {
  const Binding& binding = m_bindings[static_cast<size_t>(role)];
  if (binding.holder != Binding::Holder::OneAddress) return std::nullopt;
  return binding.ip;
}

void PeerGate::OnAccept(INetModule* module, SOCKET connection) {
  const DWORD ip = PeerOf(module, connection);
  if (ip == 0) return;
  AutoLock lock(m_linkLock);
  // A connection already listed is not counted again, since its one OnClose takes back just one
  // link.
  if (m_links.try_emplace(connection, ip).second) m_consoles.LinkOpened(ip, Now());
}

DWORD PeerGate::PeerOf(INetModule* module, SOCKET connection) {
  SOCKET socket = INVALID_SOCKET;
  DWORD ip = 0;
  if (!module || !module->GetConnInfo(connection, &socket, &ip)) return 0;
  return ip;
}

void PeerGate::OnClose(SOCKET connection) {
  AutoLock lock(m_linkLock);
  const auto it = m_links.find(connection);
  if (it == m_links.end()) return;
  // Uses the address noted at the accept, so the same address that gained the link loses it.
  m_consoles.LinkClosed(it->second);
  m_links.erase(it);
}

bool PeerGate::Admits(DWORD peer, DWORD command, PeerRole role) {
  bool admitted = true;
  // The first four roles pass without a look at the address. A refusal can arise just for the two
  // bound roles and the console.
  switch (role) {
    case PeerRole::Anyone:
    case PeerRole::Updater:
    case PeerRole::Seat:
    case PeerRole::SeatLockAgent:
      break;
    case PeerRole::BillingAgent:
    case PeerRole::VoiceEnd: {
      const Binding& binding = m_bindings[static_cast<size_t>(role)];
      admitted = binding.holder == Binding::Holder::AnyAddress ||
                 (binding.holder == Binding::Holder::OneAddress && binding.ip == peer);
      break;
    }
    case PeerRole::Console:
      admitted = m_consoles.IsConsole(peer, Now());
      break;
  }
  if (!admitted) m_refusals.Refused(peer, command, role, Now());
  return admitted;
}

void PeerGate::FlushLog() { m_refusals.Flush(Now()); }

void PeerGate::NoReply(BYTE* reply) { std::memset(reply, 0, PACKAGE_HEADER_SIZE); }

}  // namespace merix
