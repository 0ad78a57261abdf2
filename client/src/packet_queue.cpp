/*
 * Keeps byte buffers in arrival order under one lock, with m_bytes as their total size, so Push
 * can refuse what does not fit and Pop gives the room back.
 */
#include "packet_queue.h"

#include <merix/log.h>
#include <win/sync.h>

PacketQueue::PacketQueue(size_t maxBytes)
    : m_maxBytes(maxBytes), m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

PacketQueue::~PacketQueue() { CloseHandle(m_event); }

bool PacketQueue::Push(std::vector<BYTE> packet) {
  {
    AutoLock lock(m_lock);
    // Subtracting cannot wrap, as m_bytes never exceeds m_maxBytes: with 100 of 120 used, 20 bytes
    // fit and 21 are dropped.
    if (packet.size() > m_maxBytes - m_bytes) {
      if (!m_dropping)
        AfxLogWrite(AfxGetProgramLog(), L"PacketQueue::Push->queue full, packages dropped(bytes=%u)",
                    static_cast<unsigned>(m_bytes));
      m_dropping = true;
      return false;
    }
    m_dropping = false;
    m_bytes += packet.size();
    m_packets.push_back(std::move(packet));
  }
  SetEvent(m_event);
  return true;
}

std::unique_ptr<std::vector<BYTE>> PacketQueue::Pop() {
  AutoLock lock(m_lock);
  if (m_packets.empty()) return nullptr;
  auto packet = std::make_unique<std::vector<BYTE>>(std::move(m_packets.front()));
  m_packets.pop_front();
  m_bytes -= packet->size();
  return packet;
}
