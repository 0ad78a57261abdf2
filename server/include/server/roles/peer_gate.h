// One service's door: it learns each request's peer address from the connection, counts the
// connections of every address, from accept to close, as links for the console record, and lets
// a command through only when the peer holds the command's role. A refused command gets no reply
// and changes nothing.
#pragma once

#include <server/roles/console_sessions.h>
#include <server/roles/peer_role.h>
#include <server/roles/refusal_log.h>

#include <merix/netmodule.h>
#include <net/lock.h>
#include <merix/thread_annotations.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace merix {

class PeerGate {
 public:
  // service: the class name of the service's log lines.
  PeerGate(std::wstring service, ConsoleSessions& consoles);
  // The links still counted (a service stopped without its connections' close) end here.
  ~PeerGate();
  PeerGate(const PeerGate&) = delete;
  PeerGate& operator=(const PeerGate&) = delete;

  // Takes the role from the address in "config"/key alone; while the key is empty any address
  // holds it, which the log says. Before the service starts.
  void BindRole(PeerRole role, const wchar_t* key);
  // The one address that holds the role; nothing while any address or nobody does.
  std::optional<DWORD> BoundAddress(PeerRole role) const;

  // Counts a new connection as a link of its peer's address until it closes.
  void OnAccept(INetModule* module, SOCKET connection) EXCLUDES(m_linkLock);
  // The peer address of a request's connection (0 when the module does not know it).
  static DWORD PeerOf(INetModule* module, SOCKET connection);
  // Whether the peer holds the role; a refusal is logged (at most two lines per address a minute).
  bool Admits(DWORD peer, DWORD command, PeerRole role);
  void OnClose(SOCKET connection) EXCLUDES(m_linkLock);
  // Writes the refusal counts of the minutes that are over.
  void FlushLog();

  ConsoleSessions& Consoles() { return m_consoles; }

  // An unsendable reply: a refused command is answered with nothing.
  static void NoReply(BYTE* reply);

 private:
  struct Binding {
    enum class Holder { AnyAddress, OneAddress, Nobody } holder = Holder::AnyAddress;
    DWORD ip = 0;
  };
  static constexpr size_t kRoleCount = static_cast<size_t>(PeerRole::Console) + 1;

  const std::wstring m_service;
  ConsoleSessions& m_consoles;
  RefusalLog m_refusals;
  // Written by BindRole before the module runs, read only afterwards.
  Binding m_bindings[kRoleCount];

  CriticalSectionEx m_linkLock;
  std::unordered_map<SOCKET, DWORD> m_links GUARDED_BY(m_linkLock);
};

}  // namespace merix
