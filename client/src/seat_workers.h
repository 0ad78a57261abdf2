// The seat's threads besides the UI thread: the heartbeat (connect, hello and settings request
// every 3 s, pruning), the link's receive thread (which only queues packages) and the packet
// worker (which hands each package to the session). All end on the one stop event.
//
// The seat counts as linked while the service answers on the link: the heartbeat tells the state
// on each pass, and the receive thread as soon as the first answer comes.
#pragma once

#include <atomic>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include "packet_queue.h"
#include "seat_session.h"

class SeatWorkers {
 public:
  SeatWorkers(merix::SocketEx& link, SeatSession& session, SeatEvents& events);
  ~SeatWorkers();
  SeatWorkers(const SeatWorkers&) = delete;
  SeatWorkers& operator=(const SeatWorkers&) = delete;

  bool Start();
  // Cancels the link's connection attempts, ends the receive thread, closes the link, then ends
  // the heartbeat and the worker and waits for all three. Packets still queued are dropped.
  void Stop();

  static constexpr DWORD kHeartbeatMs = 3000;

 private:
  static int OnPacket(void* user, BYTE* data, DWORD length);
  static DWORD HeartbeatThread(LPVOID self);
  static DWORD PacketThread(LPVOID self);
  void Heartbeat();
  void HandlePackets();
  // Tells the link's state; its reading and telling are one step, so a later word is never older.
  void ReportLink() EXCLUDES(m_reportLock);

  merix::SocketEx& m_link;
  SeatSession& m_session;
  SeatEvents& m_events;
  PacketQueue m_queue;
  CriticalSectionEx m_reportLock;
  std::atomic<bool> m_reportedLinked{false};
  HANDLE m_stop = nullptr;
  HANDLE m_heartbeat = nullptr;
  HANDLE m_worker = nullptr;
};
