// A send queue drained by one worker thread over one kept-open TCP connection: the common part
// of the links to the voice service and to the voice end.
//
// Replies go to the reply callback on the worker thread; the callback owns the buffer it gets.
// The main view sets the callback and its user data before starting the link.
#pragma once

#include <monitor/net_cmd_item.h>
#include <net/lock.h>
#include <monitor/console_socket.h>
#include <net/stop_signal.h>
#include <net/thread_ex.h>

#include <deque>
#include <memory>
#include <string>

using NetReplyCallback = void (*)(void* userData, std::unique_ptr<BYTE[]> buffer, DWORD length);

class NetLink : public merix::ThreadEx {
 public:
  ~NetLink() override;

  NetReplyCallback m_pCallback = nullptr;
  void* m_pUserData = nullptr;

  // A null item is ignored; requests may be pushed before the start and wait in the queue.
  void PushCmd(std::unique_ptr<NetCmdItem> item);
  // For the periodic requests: queued only when no request of its command waits already, so a
  // link that cannot reach its peer does not pile them up and replay them stale later.
  bool PushCmdOnce(std::unique_ptr<NetCmdItem> item);
  size_t QueuedCount();
  std::unique_ptr<NetCmdItem> PopCmd();
  // One pass: send the front request, if any, and hand its reply on. A request that cannot be
  // sent is dropped; a reply whose handling throws is dropped with a log line.
  void SendOne();
  // Ends the worker, cutting its connection attempt or wait for a reply short, and frees every
  // request still queued.
  void Stop() override;

  void SetHost(const std::wstring& host);
  // A link to a service of the main server passes the console logon again before it reconnects.
  void SetSession(std::shared_ptr<ConsoleSession> session) { m_socket.SetSession(std::move(session)); }
  std::wstring Host();
  WORD Port();

 protected:
  NetLink(WORD port) : m_port(port) {}
  // Creates the two events; false when one cannot be made.
  bool OpenEvents(WORD port);
  bool StartWorker() { return merix::ThreadEx::Start(); }
  DWORD OnRunThread() override;

 private:
  void NoteDropped(DWORD command);

  // The host and port are replaced by other threads (a second start too) while the worker connects.
  CriticalSectionEx m_hostLock;
  std::wstring m_host GUARDED_BY(m_hostLock);
  WORD m_port GUARDED_BY(m_hostLock);
  StopSignal m_stopSignal;  // the stop as the socket sees it
  ConsoleSocket m_socket{m_stopSignal.Fd()};
  CriticalSectionEx m_queueLock;
  std::deque<std::unique_ptr<NetCmdItem>> m_queue GUARDED_BY(m_queueLock);
  // Set while requests wait, reset when the queue drains; pushes may race a stop.
  HANDLE m_hQueuedEvent GUARDED_BY(m_queueLock) = nullptr;
  // What the log was told of the peer's reach; the sending thread's alone.
  bool m_unreachable = false;
  unsigned m_droppedCount = 0;
};
