#include "packet_queue.h"

#include <win/sync.h>

PacketQueue::PacketQueue() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

PacketQueue::~PacketQueue() { CloseHandle(m_event); }

void PacketQueue::Push(std::vector<BYTE> packet) {
  {
    AutoLock lock(m_lock);
    m_packets.push_back(std::move(packet));
  }
  SetEvent(m_event);
}

std::unique_ptr<std::vector<BYTE>> PacketQueue::Pop() {
  AutoLock lock(m_lock);
  if (m_packets.empty()) return nullptr;
  auto packet = std::make_unique<std::vector<BYTE>>(std::move(m_packets.front()));
  m_packets.pop_front();
  return packet;
}
