/*
 * Runs the seat's background threads and moves packages between them. The receive callback queues
 * each package, and the packet worker takes it out and gives it to the session, so slow handling
 * does not hold up receiving. The heartbeat keeps the link alive on its own thread. The stop
 * event's handle also marks whether the workers are running, which makes repeated Start and Stop
 * calls harmless.
 */
#include "seat_workers.h"

#include <ctime>

#include <win/sync.h>
#include <win/thread.h>

namespace {
constexpr int kPruneEverySeconds = 600000;
}

SeatWorkers::SeatWorkers(merix::SocketEx& link, SeatSession& session, SeatEvents& events)
    : m_link(link), m_session(session), m_events(events) {}

SeatWorkers::~SeatWorkers() { Stop(); }

bool SeatWorkers::Start() {
  if (m_stop) return true;
  m_link.ResumeConnects();
  // Manual reset, because one SetEvent has to release both the heartbeat and the packet worker.
  m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_stop) return false;
  m_link.SetRecvCallback(&SeatWorkers::OnPacket, this);
  m_worker = CreateThread(nullptr, 0, &SeatWorkers::PacketThread, this, 0, nullptr);
  m_heartbeat = CreateThread(nullptr, 0, &SeatWorkers::HeartbeatThread, this, 0, nullptr);
  const bool started = m_worker && m_heartbeat && m_link.StartLoopRecv();
  // Stop copes with a half-finished start: it skips thread handles that are still null.
  if (!started) Stop();
  return started;
}

void SeatWorkers::Stop() {
  if (!m_stop) return;
  m_link.CancelConnects();  // the heartbeat may wait for an address that does not answer
  m_link.StopLoopRecv();
  m_link.Close();
  SetEvent(m_stop);
  for (HANDLE* thread : {&m_heartbeat, &m_worker}) {
    if (!*thread) continue;
    WaitForSingleObject(*thread, INFINITE);
    CloseHandle(*thread);
    *thread = nullptr;
  }
  // The callback holds a pointer to this object, so it is cleared once receiving has ended.
  m_link.SetRecvCallback(nullptr, nullptr);
  CloseHandle(m_stop);
  m_stop = nullptr;
}

int SeatWorkers::OnPacket(void* user, BYTE* data, DWORD length) {
  auto* self = static_cast<SeatWorkers*>(user);
  self->m_queue.Push(std::vector<BYTE>(data, data + length));
  // The callback owns the buffer it is handed; the queue has its own copy.
  delete[] data;
  if (!self->m_reportedLinked) self->ReportLink();
  return 0;
}

void SeatWorkers::ReportLink() {
  AutoLock lock(m_reportLock);
  const bool linked = m_link.IsAnswered();
  m_reportedLinked = linked;
  m_events.OnLinkState(linked);
}

DWORD SeatWorkers::HeartbeatThread(LPVOID self) {
  static_cast<SeatWorkers*>(self)->Heartbeat();
  return 0;
}

DWORD SeatWorkers::PacketThread(LPVOID self) {
  static_cast<SeatWorkers*>(self)->HandlePackets();
  return 0;
}

void SeatWorkers::Heartbeat() {
  int pruned = static_cast<int>(std::time(nullptr));
  // The first pass runs at once. After that a timeout means another pass, and the stop event ends
  // the loop without waiting out the interval.
  do {
    const bool helloSent = m_session.ConnectAndHello();
    ReportLink();
    if (helloSent) m_session.SendSettingsRequest();
    const int now = static_cast<int>(std::time(nullptr));
    if (now - pruned > kPruneEverySeconds) {
      pruned = now;
      m_session.Store().PruneRecords(now);
    }
  } while (WaitForSingleObject(m_stop, kHeartbeatMs) == WAIT_TIMEOUT);
}

void SeatWorkers::HandlePackets() {
  const HANDLE waits[2] = {m_stop, m_queue.Event()};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    while (auto packet = m_queue.Pop()) {
      m_session.OnPacket(packet->data(), static_cast<DWORD>(packet->size()));
      // Checked between packages so that a long backlog does not delay Stop.
      if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0) return;
    }
  }
}
