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
  AutoLock lock(queueLock_);
  queue_.push_back(std::move(item));
  if (m_hQueuedEvent) SetEvent(m_hQueuedEvent);
}

bool NetLink::PushCmdOnce(std::unique_ptr<NetCmdItem> item) {
  if (!item) return false;
  AutoLock lock(queueLock_);
  for (const auto& waiting : queue_)
    if (waiting->command == item->command) return false;
  queue_.push_back(std::move(item));
  if (m_hQueuedEvent) SetEvent(m_hQueuedEvent);
  return true;
}

size_t NetLink::QueuedCount() {
  AutoLock lock(queueLock_);
  return queue_.size();
}

std::unique_ptr<NetCmdItem> NetLink::PopCmd() {
  AutoLock lock(queueLock_);
  if (queue_.empty()) return nullptr;
  auto item = std::move(queue_.front());
  queue_.pop_front();
  return item;
}

void NetLink::SetHost(const std::wstring& host) {
  AutoLock lock(hostLock_);
  host_ = host;
}

std::wstring NetLink::Host() {
  AutoLock lock(hostLock_);
  return host_;
}

WORD NetLink::Port() {
  AutoLock lock(hostLock_);
  return port_;
}

bool NetLink::OpenEvents(WORD port) {
  {
    AutoLock lock(hostLock_);
    port_ = port;
  }
  const bool stoppable = OwnStopEvent();
  AutoLock lock(queueLock_);
  if (!m_hQueuedEvent) m_hQueuedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A request pushed before the start wakes the first pass at once.
  if (m_hQueuedEvent && !queue_.empty()) SetEvent(m_hQueuedEvent);
  return stoppable && m_hQueuedEvent;
}

void NetLink::SendOne() {
  std::unique_ptr<NetCmdItem> item = PopCmd();
  if (!item) return;
  std::vector<BYTE> request;
  if (!BuildLinkPackage(*item, static_cast<DWORD>(ClockNowSeconds()), request)) return;  // too long to send
  {
    AutoLock lock(socket_.Lock());
    if (!socket_.IsOpen() && socket_.ConnectServer(Host().c_str(), Port()) != 0) return;
  }
  std::unique_ptr<BYTE[]> reply;
  DWORD replyLength = 0;
  if (!socket_.ExeCmd2(static_cast<DWORD>(request.size()), request.data(), reply, replyLength) || !reply) return;
  if (!m_pCallback) return;
  const DWORD command = item->command;
  try {
    m_pCallback(m_pUserData, std::move(reply), replyLength);
  } catch (const std::exception& error) {
    AfxLogWrite(AfxGetProgramLog(), L"NetLink::SendOne->reply 0x%X dropped: %S.", command, error.what());
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"NetLink::SendOne->reply 0x%X dropped.", command);
  }
}

DWORD NetLink::OnRunThread() {
  HANDLE queued;
  {
    AutoLock lock(queueLock_);
    queued = m_hQueuedEvent;  // replaced only by a stop, after this thread has ended
  }
  const HANDLE events[] = {m_hStopEvent, queued};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, kIdleWaitMs);
    if (woke == WAIT_TIMEOUT) {
      SendOne();
    } else if (woke == WAIT_OBJECT_0 + 1) {
      SendOne();
      Sleep(kPassGapMs);
    } else {
      return 0;
    }
  }
}

void NetLink::Stop() {
  merix::ThreadEx::Stop();
  AutoLock lock(queueLock_);
  if (m_hQueuedEvent) {
    CloseHandle(m_hQueuedEvent);
    m_hQueuedEvent = nullptr;
  }
  queue_.clear();
}
