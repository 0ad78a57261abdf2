// Packages handed from the link's receive thread to the packet worker: the receive thread only
// queues, the worker waits on the queue's event or its stop event. The queue holds a bounded
// number of bytes: a service that sends faster than the seat handles loses the surplus.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

class PacketQueue {
 public:
  static constexpr size_t kMaxBytes = 8u << 20;

  explicit PacketQueue(size_t maxBytes = kMaxBytes);
  ~PacketQueue();
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  // False when the packet would take the queue past its bytes: it is dropped, and the first drop
  // after the queue had room is logged.
  bool Push(std::vector<BYTE> packet) EXCLUDES(m_lock);
  // The oldest packet, or null when none waits.
  std::unique_ptr<std::vector<BYTE>> Pop() EXCLUDES(m_lock);
  // Signalled while packets may wait (automatic reset).
  HANDLE Event() const { return m_event; }

 private:
  CriticalSectionEx m_lock;
  const size_t m_maxBytes;
  std::deque<std::vector<BYTE>> m_packets GUARDED_BY(m_lock);
  size_t m_bytes GUARDED_BY(m_lock) = 0;
  bool m_dropping GUARDED_BY(m_lock) = false;
  HANDLE m_event;
};
