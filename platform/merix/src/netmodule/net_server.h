// The server module behind merix::INetModule. The path of a connection:
//   1. It waits in the kernel at one of the doors, the listening sockets sharing the port; the door
//      is chosen by its address: the known addresses', the others', or the crowd's (listener.h).
//   2. The listener's thread accepts it. An address holding all it may is refused there; refused
//      again and again, the kernel turns its connections away (address_record.h). Every connection
//      takes a place (places.h) and a descriptor of the process's pool (descriptor_pool.h); once all
//      are taken, a newcomer from an address holding few takes the place of an idle connection of
//      the stranger holding the most; a share of the places is the known addresses' alone.
//   3. One that has spoken by then goes to a loop at once; one that has not waits in the listener's
//      doorway for its first bytes, and one that closes first or stays silent for the package
//      time-out ends there, unseen by the service.
//   4. It lives on one loop of the pool for good (reactor.h): its callbacks keep their order and its
//      bytes never hop between threads, which keeps round trips as cheap as a plain epoll loop's.
//      The known addresses' connections (the console's, the billing agent's, the voice end's: the
//      service tells them) live on the desk's loop, where no stranger's work comes. The first
//      connection of another address goes to the loop the loops' load tells (loop_chooser.h), the
//      others of the address join it: one address keeps at most one thread busy. The first turn of
//      a connection from an address holding few, as a seat's, comes before the backlog that a crowd
//      keeps on its loop.
//   5. What it holds for replies and packages still arriving beyond a small allowance comes from a
//      budget (buffer_budget.h), where the longest holder gives way to a newcomer; a part of it is
//      the known addresses', which no crowd can take.
//   6. It ends when the peer closes, the service closes it, or it breaks a limit (net_connection.h);
//      the service hears of the close, and its place and descriptor go back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include <merix/guarded_mutex.h>
#include <merix/netmodule.h>

#include "address_log_gate.h"
#include "buffer_budget.h"
#include "descriptor_pool.h"
#include "listener.h"
#include "loop_chooser.h"
#include "net_connection.h"
#include "once_a_minute.h"
#include "places.h"
#include "reactor.h"
#include "receive_windows.h"

namespace merix_internal {

class NetServer : public merix::INetModule {
 public:
  // firstId: the first connection identifier handed out (tests start near the end of the range);
  // tick: how often the listener looks at what it watches (tests make it short).
  explicit NetServer(SOCKET firstId = 1, std::chrono::microseconds tick = Listener::kTick)
      : m_tick(tick), m_nextId(firstId) {}
  ~NetServer() override;

  void Release() override;
  int Start(WORD port, DWORD ipv4) override;
  void Stop() override;
  void SetCallback(merix::INetCallback* callback) override { m_callback = callback; }
  bool GetConnInfo(SOCKET connection, SOCKET* socket, DWORD* ipv4) override;
  bool Send(SOCKET connection, const void* bytes, DWORD length) override;
  bool Close(SOCKET connection) override;
  WORD GetListenPort() override { return m_port.load(); }
  void SetKnownAddresses(const DWORD* ipv4, size_t count) override;

  // For the listener, on its thread.
  // An identifier no connection of the module holds, for a newcomer from the address; none while
  // the address holds all it may. They count up, past the end round to 1, and skip those held.
  std::optional<SOCKET> NextIdFor(DWORD ipv4);
  // Gives the connection a place when there is room for it, in the service, at its address and
  // among the process's descriptors, or one taken over (places.h; never a known address's, which
  // has the desk's share); known: the listener's word, for the process's descriptors; false when it
  // is refused.
  bool Admit(SOCKET id, DWORD ipv4, bool known);
  // The connection goes to the loop of its address, or the desk's when its address is known, for good.
  void HandOver(SOCKET id, int fd, DWORD ipv4, ReceiveWindows::Peer door, bool known);
  void LogRefusal(Places::Verdict verdict, DWORD ipv4);
  // Of the addresses, those holding all they may: the listener's tick asks about the addresses it
  // counts, up to AddressRecord::kMostAddresses, with one hold of the lock rather than one each.
  std::vector<DWORD> HoldingAll(std::span<const DWORD> addresses);
  // Closes a connection handed over, if it is still there.
  void Abort(SOCKET id);
  size_t MaxConnectionsPerIp() const { return m_maxConnectionsPerIp; }

  // For connections.
  merix::INetCallback* Callback() const { return m_callback; }
  // Once its socket is closed, before the service hears of it: a peer told of the close may
  // connect again at once.
  void GiveBackPlace(SOCKET id);
  // Once the service has heard of the close: its identifier may be handed out again, should the
  // count ever come round.
  void Unlist(SOCKET id);
  // For a package begun and not finished, and for replies the peer does not read.
  std::chrono::seconds PackageTimeout() const { return m_packageTimeout; }
  ReceiveWindows& Windows() { return m_windows; }
  // Whether a line of the kind about the address is to be logged now.
  bool LogsAbout(AddressLogGate::Line line, DWORD ipv4) { return m_logGate.Admit(line, ipv4); }

 private:
  // "maxconnections", within the most the process's descriptors let this module hold.
  size_t MaxConnections() const;
  // A newcomer of another module of the process takes the place of a stranger's connection here
  // (a DescriptorPool::GiveWay).
  bool GiveWayToAnotherService(size_t newcomerHeld, DWORD newcomerIpv4);
  // Whose connection gave way to a newcomer.
  void LogEviction(const Places::Admission& admission, DWORD newcomerIpv4);
  // The loop a connection of a stranger's address goes to.
  size_t ChooseHome(DWORD ipv4) REQUIRES(m_connectionsMutex);
  Reactor& Loop(size_t home) { return home == m_loops.size() ? *m_deskLoop : *m_loops[home]; }
  // Most calls are about the connection whose package, start or close is being handled: it needs
  // no table, no lock.
  std::shared_ptr<NetConnection> Find(SOCKET id);

  const std::chrono::microseconds m_tick;
  merix::INetCallback* m_callback = nullptr;
  std::mutex m_control;  // Start and Stop

  // From Start to Stop.
  std::unique_ptr<Listener> m_listener;
  std::vector<std::unique_ptr<Reactor>> m_loops;
  std::unique_ptr<Reactor> m_deskLoop;     // the known addresses' connections
  std::unique_ptr<LoopChooser> m_chooser;  // the listener's thread only
  std::vector<std::thread> m_threads;      // the loops'
  std::atomic<WORD> m_port{0};
  // From the section "config" at Start: "maxconnections" (within the module's share of the
  // process's descriptors), "maxconnectionsperip", "packagetimeout" (seconds) and "bufferbudget"
  // (MiB).
  size_t m_maxConnections = 0;
  size_t m_maxConnectionsPerIp = 0;
  std::chrono::seconds m_packageTimeout{0};
  std::unique_ptr<BufferBudget> m_budget;  // replaced at Start, once the connections of before are gone
  ReceiveWindows m_windows;
  AddressLogGate m_logGate;
  OnceAMinute m_fullLogged;  // "connection limit reached": the listener's thread's, from Start on
  int m_poolMember = -1;     // in the process's descriptor pool, while started

  // The known addresses as told, from any thread (the first Listener::kMostKnown), and the listener
  // they go to while it runs, as to the places. The lock is taken last and held for no more than a
  // copy or a post.
  GuardedMutex m_knownMutex;
  std::vector<DWORD> m_knownAddresses GUARDED_BY(m_knownMutex);
  Listener* m_knownListener GUARDED_BY(m_knownMutex) = nullptr;

  // Taken by the listener and the loops' threads, never across a callback.
  GuardedMutex m_connectionsMutex;
  std::unordered_map<SOCKET, std::shared_ptr<NetConnection>> m_connections GUARDED_BY(m_connectionsMutex);
  // Connections of the doorway and the table together.
  std::unique_ptr<Places> m_places PT_GUARDED_BY(m_connectionsMutex);
  bool m_stopping GUARDED_BY(m_connectionsMutex) = false;
  bool m_atLimit GUARDED_BY(m_connectionsMutex) = false;  // logged once each time the limit is reached
  SOCKET m_nextId GUARDED_BY(m_connectionsMutex);         // the next identifier to try
};

}  // namespace merix_internal
