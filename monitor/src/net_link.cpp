/*
 * Sends queued requests to one server from a worker thread, one at a time, and passes the replies
 * to m_pCallback. Pushing sets m_hQueuedEvent, which wakes OnRunThread; SendOne then pops a
 * request, builds its packet, connects if needed and exchanges it. A request that fails is
 * dropped, not queued again. OpenEvents has to run before the worker starts, since the thread
 * reads its event handles once.
 */
#include <monitor/net_link.h>

#include <merix/log.h>
#include <monitor/link_package.h>
#include <win/clock.h>
#include <win/sync.h>
#include <win/thread.h>

#include <exception>
#include <vector>

namespace {

constexpr DWORD kIdleWaitMs = 2000;
constexpr DWORD kPassGapMs = 50;

}  // namespace

NetLink::~NetLink() { NetLink::Stop(); }

void NetLink::PushCmd(std::unique_ptr<NetCmdItem> item) {
  if (!item) return;
  AutoLock lock(m_queueLock);
  m_queue.push_back(std::move(item));
  // Before OpenEvents there is no event, so the request simply waits in the queue.
  if (m_hQueuedEvent) SetEvent(m_hQueuedEvent);
}

bool NetLink::PushCmdOnce(std::unique_ptr<NetCmdItem> item) {
  if (!item) return false;
  AutoLock lock(m_queueLock);
  for (const auto& waiting : m_queue)
    if (waiting->command == item->command) return false;
  m_queue.push_back(std::move(item));
  if (m_hQueuedEvent) SetEvent(m_hQueuedEvent);
  return true;
}

size_t NetLink::QueuedCount() {
  AutoLock lock(m_queueLock);
  return m_queue.size();
}

std::unique_ptr<NetCmdItem> NetLink::PopCmd() {
  AutoLock lock(m_queueLock);
  if (m_queue.empty()) return nullptr;
  auto item = std::move(m_queue.front());
  m_queue.pop_front();
  // The event tells the worker that requests wait: a drained queue lets it idle again.
  if (m_queue.empty() && m_hQueuedEvent) ResetEvent(m_hQueuedEvent);
  return item;
}

void NetLink::SetHost(const std::wstring& host) {
  AutoLock lock(m_hostLock);
  m_host = host;
}

std::wstring NetLink::Host() {
  AutoLock lock(m_hostLock);
  return m_host;
}

WORD NetLink::Port() {
  AutoLock lock(m_hostLock);
  return m_port;
}

bool NetLink::OpenEvents(WORD port) {
  {
    AutoLock lock(m_hostLock);
    m_port = port;
  }
  const bool stoppable = OwnStopEvent();
  AutoLock lock(m_queueLock);
  // Manual reset: the event stays set while requests wait, so one signal serves many, until PopCmd
  // empties the queue and resets it.
  if (!m_hQueuedEvent) m_hQueuedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A request pushed before the start wakes the first pass at once.
  if (m_hQueuedEvent && !m_queue.empty()) SetEvent(m_hQueuedEvent);
  return stoppable && m_hQueuedEvent;
}

void NetLink::SendOne() {
  std::unique_ptr<NetCmdItem> item = PopCmd();
  if (!item) return;
  std::vector<BYTE> request;
  // The time is taken at sending, so a request that waited in the queue does not carry an old one.
  if (!BuildLinkPackage(*item, static_cast<DWORD>(ClockNowSeconds()), request)) return;  // too long to send
  {
    // Held across the test and the connect, so no other thread can change the connection between
    // them.
    AutoLock lock(m_socket.Lock());
    if (!m_socket.IsOpen() && m_socket.ConnectServer(Host().c_str(), Port()) != 0) {
      NoteDropped(item->command);
      return;
    }
  }
  // Getting here means a connection exists, so an outage noted earlier is over.
  if (m_unreachable) {
    AfxLogWrite(AfxGetProgramLog(), L"NetLink::SendOne->%s:%u reached again, %u requests dropped meanwhile.",
                Host().c_str(), static_cast<unsigned>(Port()), m_droppedCount);
    m_unreachable = false;
    m_droppedCount = 0;
  }
  std::unique_ptr<BYTE[]> reply;
  DWORD replyLength = 0;
  if (!m_socket.ExeCmd2(static_cast<DWORD>(request.size()), request.data(), reply, replyLength) || !reply) {
    if (!m_stopSignal.Raised())
      AfxLogWrite(AfxGetProgramLog(), L"NetLink::SendOne->0x%X to %s:%u got no reply, dropped.", item->command,
                  Host().c_str(), static_cast<unsigned>(Port()));
    return;
  }
  if (!m_pCallback) return;
  const DWORD command = item->command;
  try {
    // The callback takes ownership of the reply. Exceptions are caught here because one that left
    // the thread function would end the worker's loop.
    m_pCallback(m_pUserData, std::move(reply), replyLength);
  } catch (const std::exception& error) {
    AfxLogWrite(AfxGetProgramLog(), L"NetLink::SendOne->reply 0x%X dropped: %S.", command, error.what());
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"NetLink::SendOne->reply 0x%X dropped.", command);
  }
}

// One line when the peer goes out of reach, not one per request while it stays away.
void NetLink::NoteDropped(DWORD command) {
  if (m_stopSignal.Raised()) return;  // an attempt cut short by the stop
  // Counted before the early return, so the total includes the first loss: three failed requests
  // give one line now and "3 requests dropped" on recovery.
  ++m_droppedCount;
  if (m_unreachable) return;
  m_unreachable = true;
  const std::wstring host = Host();
  AfxLogWrite(AfxGetProgramLog(),
              L"NetLink::SendOne->%s:%u unreachable, 0x%X dropped; so is every request until it answers.",
              host.empty() ? L"(no address)" : host.c_str(), static_cast<unsigned>(Port()), command);
}

DWORD NetLink::OnRunThread() {
  HANDLE queued;
  {
    AutoLock lock(m_queueLock);
    queued = m_hQueuedEvent;  // replaced only by a stop, after this thread has ended
  }
  // The stop event comes first because the wait reports the lowest signalled index, so a stop wins
  // over a full queue.
  const HANDLE events[] = {m_hStopEvent, queued};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, kIdleWaitMs);
    if (woke == WAIT_TIMEOUT) {
      SendOne();
    } else if (woke == WAIT_OBJECT_0 + 1) {
      SendOne();
      // Spaces the requests out: ten waiting ones take at least half a second.
      Sleep(kPassGapMs);
    } else {
      // Reached on the stop event, and also when the wait itself fails, which would otherwise
      // spin.
      return 0;
    }
  }
}

// The order matters. Raising the signal first cuts short an exchange in progress, so the wait for
// the thread is brief; it is reset afterwards so that a restarted link can connect. The event is
// closed once the thread that waits on it has ended. Requests still queued are discarded.
void NetLink::Stop() {
  m_stopSignal.Raise();
  merix::ThreadEx::Stop();
  m_stopSignal.Reset();
  m_socket.Close();  // a restarted link connects afresh, never through a connection its peer dropped
  AutoLock lock(m_queueLock);
  if (m_hQueuedEvent) {
    CloseHandle(m_hQueuedEvent);
    m_hQueuedEvent = nullptr;
  }
  m_queue.clear();
}
