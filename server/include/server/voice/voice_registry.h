#pragma once
#include <server/roles/console_sessions.h>
#include <server/voice/address_table.h>
#include <server/voice/once_a_minute.h>
#include <server/voice/voice_records.h>

#include <merix/netmodule.h>
#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <net/udp_socket.h>

#include <set>
#include <string>
#include <vector>

class package;

namespace merix {

// Who the voice service talks to: the consoles that said hello (they get the pushes), the seats
// by address, and the voice end. Three records, each with its own lock; no two are held at once,
// and only the console set is held across a send (the fan-out, whose socket and the shared console
// record lock themselves). The consoles and the seats are kept up to a bound of addresses each:
// a seat that is gone makes room for a new address, the longest gone first; a connected seat
// never does, so while every kept seat is connected a new address is answered but not kept.
class VoiceRegistry {
 public:
  // Pushes to the consoles go to this UDP port, and only to addresses that are consoles still.
  VoiceRegistry(WORD consolePushPort, ConsoleSessions& consoles, size_t addressBound);

  // Consoles.
  void doMonitorHello(INetModule* module, SOCKET connection, package& reply);
  void AddMonitor(DWORD ip) EXCLUDES(m_monitorLock);
  void FanOutToMonitors(const BYTE* datagram, DWORD length) EXCLUDES(m_monitorLock);

  // Seats.
  void doClientHello(INetModule* module, SOCKET connection, package& request);
  void RegisterClient(const char* name, SOCKET socket, DWORD ip) EXCLUDES(m_clientLock);
  // The connection of the seat at that address while it is connected, else INVALID_SOCKET.
  SOCKET ConnectedClientSocket(DWORD ip) EXCLUDES(m_clientLock);
  void CheckClientTimeouts() EXCLUDES(m_clientLock);
  void doQueryOfflineClients(package& reply) EXCLUDES(m_clientLock);

  // The voice end.
  void RegisterVoiceEnd(INetModule* module, SOCKET connection) EXCLUDES(m_voiceEndLock);
  void CheckVoiceEndTimeout() EXCLUDES(m_voiceEndLock);
  bool IsVoiceEndConnected() EXCLUDES(m_voiceEndLock);
  DWORD GetVoiceEndIp() EXCLUDES(m_voiceEndLock);
  // Sends the request on to the voice end while it is connected.
  void doForwardToVoiceEnd(INetModule* module, package& request) EXCLUDES(m_voiceEndLock);

  // A connection closed: the voice end's or a seat's is marked gone.
  void OnClose(INetModule* module, SOCKET connection) EXCLUDES(m_voiceEndLock, m_clientLock);
  // Forgets the consoles and seats when the service stops.
  void Clear() EXCLUDES(m_monitorLock, m_clientLock);

 private:
  struct VoiceEndRecord {
    SOCKET connection = INVALID_SOCKET;
    DWORD ip = 0;
    SOCKET socket = INVALID_SOCKET;
    BYTE connected = 0;
    DWORD lastSeen = 0;
  };

  using SeatTable = AddressTable<tagClientInfo>;

  SeatTable::Entry* FindClientBySocket(SOCKET socket) REQUIRES(m_clientLock);
  // Connected to gone: the record may be forgotten from now on, after those gone before it.
  void MarkGone(SeatTable::Entry& entry) REQUIRES(m_clientLock);

  const size_t m_addressBound;
  CUDPSocket m_udp;
  ConsoleSessions& m_consoles;

  CriticalSectionEx m_monitorLock;
  std::set<DWORD> m_monitors GUARDED_BY(m_monitorLock);
  OnceAMinute m_monitorsFullLog GUARDED_BY(m_monitorLock);

  CriticalSectionEx m_clientLock;
  // Looked up on every hello of every seat: hashed, for thousands of seats, each record in its
  // node so that a look-up reaches it without a further pointer. Gone seats are forgettable,
  // connected ones held.
  SeatTable m_clients GUARDED_BY(m_clientLock);
  OnceAMinute m_clientsFullLog GUARDED_BY(m_clientLock);

  CriticalSectionEx m_voiceEndLock;
  VoiceEndRecord m_voiceEnd GUARDED_BY(m_voiceEndLock);
  // Connections a newer registration closed: their close must leave the newer one alone, even
  // when both come from the same address. Only open connections are closed so: each leaves with
  // its close.
  std::set<SOCKET> m_replacedVoiceEnds GUARDED_BY(m_voiceEndLock);
};

}  // namespace merix
