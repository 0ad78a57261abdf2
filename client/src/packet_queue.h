// Packages handed from the link's receive thread to the packet worker: the receive thread only
// queues, the worker waits on the queue's event or its stop event.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <net/lock.h>
#include <net/thread_annotations.h>
#include <win/types.h>

class PacketQueue {
 public:
  PacketQueue();
  ~PacketQueue();
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  void Push(std::vector<BYTE> packet) EXCLUDES(m_lock);
  // The oldest packet, or null when none waits.
  std::unique_ptr<std::vector<BYTE>> Pop() EXCLUDES(m_lock);
  // Signalled while packets may wait (automatic reset).
  HANDLE Event() const { return m_event; }

 private:
  CriticalSectionEx m_lock;
  std::deque<std::vector<BYTE>> m_packets GUARDED_BY(m_lock);
  HANDLE m_event;
};
