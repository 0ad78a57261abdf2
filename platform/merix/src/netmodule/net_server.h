// The server module behind merix::INetModule: a listener (several sockets sharing the port), a pool
// of threads each running its own event loop, and the table of live connections. A new connection
// that has spoken by the time it is taken goes to its loop at once; one that has not waits on the
// listener's thread until its first bytes come. One that closes before saying anything ends
// there, unseen by the service, so peers that only open and close never cost the pool's threads,
// and one still silent when the package time-out runs out is closed. One address
// holds at most a set number of connections, and once every place is taken a newcomer from an
// address holding few takes the place of an idle connection of the address holding the most
// (places.h). From its first bytes on, a connection lives on one thread of the pool for good: its
// callbacks keep their order and its bytes never hop between threads, which keeps round trips as
// cheap as a plain epoll loop's. The first connection of an address goes to the thread the loops'
// load tells (loop_chooser.h), the others of the address join it: one address keeps at most one
// thread busy. The first turn of a connection from an address holding few, as a seat or the
// console does, comes before the backlog that a crowd of others keeps on its loop. What
// connections hold for replies and packages still arriving comes from the module's budget, where
// the longest holder gives way to a newcomer (buffer_budget.h). An address lately refused for its
// limit waits at listening sockets of its own, behind which a seat or the console never waits, and
// the addresses the service knows wait at one of theirs (crowd_doors.h).
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <merix/netmodule.h>

#include "address_log_gate.h"
#include "buffer_budget.h"
#include "crowd_doors.h"
#include "descriptor_pool.h"
#include "loop_chooser.h"
#include "net_connection.h"
#include "places.h"
#include "reactor.h"
#include "receive_windows.h"
#include "syn_gate.h"

namespace merix_internal {

class NetServer : public merix::INetModule {
 public:
  // How often the listener looks whether the heap is due a trim.
  static constexpr std::chrono::microseconds kTrimLookEvery = std::chrono::seconds(5);

  // firstId: the first connection identifier handed out (tests start near the end of the range);
  // trimLookEvery: tests make it short.
  explicit NetServer(SOCKET firstId = 1, std::chrono::microseconds trimLookEvery = kTrimLookEvery)
      : m_trimLookEvery(trimLookEvery), m_nextId(firstId) {}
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

  // For connections.
  merix::INetCallback* Callback() const { return m_callback; }
  // Once its socket is closed, before the service hears of it: a peer told of the close may
  // connect again at once.
  void GiveBackPlace(SOCKET id);
  // Once the service has heard of the close: its identifier may be handed out again, should the
  // count ever come round.
  void Forget(SOCKET id);
  // For a package begun and not finished, and for replies the peer does not read.
  std::chrono::seconds PackageTimeout() const { return m_packageTimeout; }
  BufferBudget& Budget() { return *m_budget; }
  ReceiveWindows& Windows() { return m_windows; }
  // Whether a line of the kind about the address is to be logged now.
  bool LogsAbout(AddressLogGate::Line line, DWORD ipv4) { return m_logGate.Admit(line, ipv4); }

 private:
  using Socket = boost::asio::ip::tcp::socket;
  using Clock = std::chrono::steady_clock;

  // An accepted connection that has not sent anything yet.
  struct Silent {
    std::shared_ptr<Socket> socket;
    DWORD ipv4;
    ReceiveWindows::Door door;
    Clock::time_point deadline;
  };
  // By identifier, which counts up: in the order of the accepts and so of the deadlines (but for
  // the turn of the count, which 64 bits put out of any hub's life).
  using Doorway = std::map<SOCKET, Silent>;

  // Listening sockets that share the port. Each has a queue of its own in the kernel for
  // connections waiting to be accepted: together they hold a crowd's reconnects where one queue
  // would overflow and drop a booting seat's request, which TCP sends again only a second later.
  struct Door {
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
    std::unique_ptr<boost::asio::steady_timer> retry;
    ReceiveWindows::Door windows;  // how wide the windows of its connections may grow
  };
  // The known addresses', the others', then the crowd's (crowd_doors.h).
  static constexpr int kDoors = 8;
  // Binds the doors to the endpoint, whose port 0 becomes a free one; an error or 0.
  static int OpenDoors(boost::asio::io_context& listening, boost::asio::ip::tcp::endpoint& endpoint,
                       std::vector<Door>& doors);
  // The listener's thread only.
  static bool TakeNextAtOnce(int error);
  void AcceptNext(Door& door);
  void OnDoorReady(Door& door, const boost::system::error_code& error);
  enum class Turn { Emptied, Full, Failed };
  // Takes what waits at the door, kAcceptsPerTurn at most; error: accept's, once it failed.
  Turn TakeAt(Door& door, int& error);
  // A connection accepted from the address at the door: refused, or on its way to a loop, at once
  // when it has spoken already, else through the doorway.
  void Take(int fd, DWORD ipv4, ReceiveWindows::Door door);
  // "maxconnections", within the most the process's descriptors let this module hold.
  size_t MaxConnections() const;
  // Gives the connection a place when there is room for it, in the service, at its address and
  // among the process's descriptors, or one taken over; false when it is refused.
  bool Admit(SOCKET id, DWORD ipv4);
  // A newcomer of another module of the process takes the place of a connection here (a
  // DescriptorPool::GiveWay).
  bool GiveWayToAnotherService(size_t newcomerHeld, DWORD newcomerIpv4);
  // Whose connection gave way to a newcomer.
  void LogEviction(const Places::Admission& admission, DWORD newcomerIpv4);
  void LogRefusal(Places::Verdict verdict, DWORD ipv4);
  // The loop a connection of the address goes to (m_connectionsMutex held).
  size_t ChooseHome(DWORD ipv4);
  void WaitForFirstBytes(std::shared_ptr<Socket> socket, SOCKET id, DWORD ipv4, ReceiveWindows::Door door);
  void OnFirstBytes(Doorway::iterator silent, const boost::system::error_code& error, size_t count);
  // The connection goes to the loop of its address, for good.
  void HandOver(SOCKET id, int fd, DWORD ipv4, ReceiveWindows::Door door);
  // Closes a connection of the doorway and gives its place back.
  void TurnAway(Doorway::iterator silent);
  // An identifier no connection of the module holds, for a newcomer from the address; none while
  // the address holds all it may. They count up, past the end round to 1, and skip those held.
  std::optional<SOCKET> NextIdFor(DWORD ipv4);
  void WatchDoorway();
  void CloseOverdue();
  void LogOverdue();
  void CloseDoorway();
  // The listener's thread only: now and then, the heap's free pages go back after a crowd has gone
  // (heap_trim.h).
  void LookForHeapTrim();
  // The listener's thread only: an address refused for holding all it may; refused often enough,
  // the system turns its new connections away (syn_gate.h) until it holds fewer.
  void NoteRefusalAtLimit(DWORD ipv4);
  void LookAtGateSoon();
  void LookAtGate();
  void ApplySynGate();
  void LogGated(DWORD ipv4);
  // The listener's thread only: the crowd's connections wait at doors of their own
  // (crowd_doors.h), the program that tells the kernel renewed at most every kSteerAtMostEvery.
  void SteerCrowdSoon();
  void LookAtCrowd();
  void SteerCrowd();
  // The listener's thread only: the known addresses told last go on.
  void TakeKnownAddresses();

  // Most calls are about the connection whose package, start or close is being handled: it needs
  // no table, no lock.
  std::shared_ptr<NetConnection> Find(SOCKET id);

  merix::INetCallback* m_callback = nullptr;
  std::mutex m_control;  // Start and Stop

  // The listener has a thread of its own: a callback that takes long never holds up accepting.
  std::unique_ptr<boost::asio::io_context> m_listening;
  std::vector<std::unique_ptr<Reactor>> m_reactors;
  std::unique_ptr<LoopChooser> m_chooser;  // the listener's thread only
  // The listener's thread only: accepted connections that have not sent anything yet, in the order
  // of their accept and so of their deadlines.
  Doorway m_doorway;
  char m_peekByte = 0;  // where their first byte is peeked at; never read
  std::unique_ptr<boost::asio::steady_timer> m_doorwayTimer;
  bool m_doorwayTimerArmed = false;
  std::unique_ptr<boost::asio::steady_timer> m_trimTimer;
  const std::chrono::microseconds m_trimLookEvery;
  SynGate m_synGate;  // the listener's thread only
  std::unique_ptr<boost::asio::steady_timer> m_gateTimer;
  bool m_gateTimerArmed = false;
  // The listener's thread only, from the stop's closing of the doors on: no timer is armed again.
  // A timer that had run out before the stop cancelled it still calls its handler without an error,
  // and one armed again then would keep the listener's thread, and the stop's join, for good.
  bool m_doorsClosed = false;
  // Since the filter last went on, and when; the listener's thread only.
  bool m_gateChanged = false;
  Clock::time_point m_gateRenewedAt;
  CrowdDoors m_crowdDoors;  // the listener's thread only, as what follows
  std::unique_ptr<boost::asio::steady_timer> m_crowdTimer;
  bool m_crowdTimerArmed = false;
  bool m_crowdChanged = false;  // since the program last went on, at m_crowdSteeredAt
  Clock::time_point m_crowdSteeredAt;
  Clock::time_point m_crowdForgotAt;
  // The known addresses as told, from any thread, and the listener they go to while the doors are
  // open. The lock is taken last and held for no more than a copy or a post.
  std::mutex m_knownMutex;
  std::vector<DWORD> m_knownAddresses;                 // guarded by m_knownMutex
  boost::asio::io_context* m_knownListener = nullptr;  // guarded by m_knownMutex
  // Silent connections closed and not logged yet; they are logged together, at most once a minute.
  int m_overdueUnlogged = 0;
  DWORD m_lastOverdueIpv4 = 0;
  Clock::time_point m_overdueLoggedAt;
  AddressLogGate m_logGate;
  std::vector<Door> m_doors;
  std::vector<std::thread> m_threads;
  std::atomic<WORD> m_port{0};
  // From the section "config" at Start: "maxconnections" (within the module's share of the
  // process's descriptors), "maxconnectionsperip", "packagetimeout" (seconds) and "bufferbudget"
  // (MiB).
  size_t m_maxConnections = 0;
  size_t m_maxConnectionsPerIp = 0;
  std::chrono::seconds m_packageTimeout{0};
  std::unique_ptr<BufferBudget> m_budget;  // replaced at Start, once the connections of before are gone
  ReceiveWindows m_windows;
  int m_poolMember = -1;  // in the process's descriptor pool, while started

  // Guards what follows; taken by the listener and the pool's threads, never across a callback.
  std::mutex m_connectionsMutex;
  std::unordered_map<SOCKET, std::shared_ptr<NetConnection>> m_connections;
  // Connections of the doorway and the table together.
  std::unique_ptr<Places> m_places;
  bool m_stopping = false;
  bool m_atLimit = false;  // logged once each time the limit is reached
  // The next identifier to try; the listener's thread only (Start's, before it runs).
  SOCKET m_nextId;
};

}  // namespace merix_internal
