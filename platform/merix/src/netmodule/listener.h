// The server module's way in, on a thread of its own ("net-accept"), so that a callback that takes
// long never holds up accepting. It owns what that thread alone touches: the doors (listening
// sockets sharing the port), the doorway (connections that have not spoken yet), the record of the
// addresses refused for their limit and the doors' programs made from it, and one periodic tick
// that looks at all of them.
//
// Doors: eight sockets share the port (SO_REUSEPORT), each with a queue of its own in the kernel
// for connections waiting to be accepted, so that a crowd's reconnects overflow no queue ahead of a
// booting seat. Which door a connection waits at, the steering program decides (door_filters.h):
// the known addresses' door is taken from before each turn of another, the others' before each turn
// of the crowd's.
// A connection that has spoken by the time it is taken, as nearly every one has, goes to the module
// at once; one that has not waits in the doorway until its first bytes come, and one that closes
// before saying anything ends there, unseen by the service. One still silent when the package
// time-out has run out is closed. One refused is closed on another thread (background_closer.h).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <merix/descriptors.h>
#include <win/types.h>

#include "address_record.h"
#include "background_closer.h"
#include "connect_counts.h"
#include "door_filters.h"
#include "once_a_minute.h"
#include "receive_windows.h"

namespace merix_internal {

class NetServer;

class Listener {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kDoors = 8;
  // The known addresses the steering holds; the service tells the module the ones that matter most
  // first.
  static constexpr size_t kMostKnown = 32;
  // How often the tick looks at the doorway, the record and the programs while any holds something
  // to look at; otherwise it comes only for the heap, every kHeapLookEvery (listener.cpp).
  static constexpr std::chrono::microseconds kTick = std::chrono::milliseconds(100);

  // tick: tests make it short.
  Listener(NetServer& server, std::chrono::microseconds tick);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds the doors to the port (0: a free one) at the address (network byte order); 0, or an error.
  int Open(WORD port, DWORD ipv4);
  WORD Port() const { return m_port; }
  // Takes connections on its own thread from now on, the known addresses waiting at their door.
  void Run(std::vector<DWORD> known);
  // Closes the doors and the doorway, and ends the thread. Not from the listener's thread.
  void Stop();

  // Any thread, while it runs: the known addresses from now on.
  void Know(std::vector<DWORD> known);
  // Any thread, while it runs: the connection, in the doorway or handed over meanwhile, gives its
  // place to a newcomer of another module.
  void TurnAwayLater(SOCKET id);
  // The listener's thread: closes the connection if it waits in the doorway; false if it does not.
  bool TurnAway(SOCKET id);

 private:
  // A listening socket; its connections' windows may grow as wide as its kind lets them.
  struct Door {
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
    ReceiveWindows::Peer peer;
    bool resting = false;  // its accept failed: tried again at the next tick
  };
  // An accepted connection that has not sent anything yet.
  struct Silent {
    std::shared_ptr<boost::asio::ip::tcp::socket> socket;
    DWORD ipv4;
    ReceiveWindows::Peer peer;
    Clock::time_point deadline;
  };
  // By identifier, which counts up: in the order of the accepts and so of the deadlines.
  using Doorway = std::map<SOCKET, Silent>;
  // The lines about one of the doors' programs, each kind with its own minute: no line about one
  // address keeps them out.
  struct ProgramLines {
    OnceAMinute leftOut;
    OnceAMinute failed;
  };

  enum class Turn { Emptied, Full, Failed };
  static bool TakeNextAtOnce(int error);
  void AcceptNext(Door& door);
  void OnDoorReady(Door& door);
  // Takes what waits at the door, a turn's worth at most; error: accept's, once it failed.
  Turn TakeAt(Door& door, int& error);
  // A connection accepted from the address at the door: refused, or on its way to a loop, at once
  // when it has spoken already, else through the doorway.
  // rush: the others' door was full of a crowd's first moment as the turn began.
  void Take(int fd, DWORD ipv4, ReceiveWindows::Peer peer, bool rush);
  // The connections waiting at the door.
  static int Waiting(const Door& door);
  void WaitForFirstBytes(int fd, SOCKET id, DWORD ipv4, ReceiveWindows::Peer peer);
  void OnFirstBytes(Doorway::iterator silent, const boost::system::error_code& error, size_t count);
  void TurnAway(Doorway::iterator silent);
  void CloseOverdue(Clock::time_point now);
  void LogOverdue();

  // An address refused for holding all it may.
  void NoteRefusal(DWORD ipv4);
  // A stranger's connection accepted: an address that connects again and again joins the crowd, and
  // in a rush at once.
  void NoteConnect(DWORD ipv4, bool rush);
  // Puts the programs on anew when a change waits, or the kernel refused one, and their time has
  // come.
  void RenewPrograms(Clock::time_point now, bool steerAtOnce = false);
  void ApplyGate();
  void Steer();
  // Shortens the crowd's doors' queues while a crowd is known, and gives them the longest again
  // once none is.
  void QueueCrowd(bool crowdKnown);
  void LogGated(DWORD ipv4);
  // Once a minute at most each: how many addresses a program left out, or that it could not go on,
  // and what that costs.
  void LogProgram(ProgramLines& lines, const DoorFilters::Outcome& outcome, size_t listed, const wchar_t* program,
                  const wchar_t* leftOutDo, const wchar_t* failedDo);
  bool IsKnown(DWORD ipv4) const;
  // The first kMostKnown of the addresses told, sorted, once each.
  static std::vector<DWORD> KnownList(std::vector<DWORD> known);

  // Whether the doorway, the record, the programs or a door wait for the tick. Without, the tick
  // comes for the heap alone: its thread woken ten times a second would take turns from a busy
  // service's loops for nothing.
  bool TickLooks() const;
  // How often the heap is looked at: as the tick at most.
  Clock::duration HeapLookEvery() const;
  void ArmTick();
  // Brings the tick forward once something waits for it.
  void HurryTick();
  void Tick();
  void Close();

  NetServer& m_server;
  const std::chrono::microseconds m_tick;
  // Outlives the listener's thread, which hands it the connections refused.
  BackgroundCloser m_closer{BackgroundCloser::MostWaitingFor(AfxDescriptorLimit())};
  // Everything below is the listener's thread's, from Run on.
  boost::asio::io_context m_io{1};
  std::vector<Door> m_doors;
  WORD m_port = 0;
  Doorway m_doorway;
  char m_peekByte = 0;  // where the doorway's first bytes are peeked at; never read
  AddressRecord m_record;
  ConnectCounts m_connects;
  DoorFilters m_filters;
  std::vector<DWORD> m_known;  // sorted, once each, kMostKnown at most
  bool m_gateStale = false;
  bool m_steeringStale = false;
  // The kernel refused the program the option memory allows: tried again at the next tick, whole.
  bool m_gateRefused = false;
  bool m_steeringRefused = false;
  ProgramLines m_gateLines;
  ProgramLines m_steeringLines;
  bool m_crowdQueuesShort = false;
  Clock::time_point m_gateRenewedAt;
  Clock::time_point m_steeredAt;
  // Silent connections closed and not logged yet: logged together, at most once a minute.
  int m_overdueUnlogged = 0;
  DWORD m_lastOverdueIpv4 = 0;
  OnceAMinute m_overdueLines;
  boost::asio::steady_timer m_tickTimer{m_io};
  Clock::time_point m_tickDue;
  Clock::time_point m_heapLookedAt;
  // From the stop's closing of the doors on: the tick is not armed again. A timer that had run out
  // before the stop cancelled it still calls its handler without an error.
  bool m_closed = false;
  std::thread m_thread;
};

}  // namespace merix_internal
