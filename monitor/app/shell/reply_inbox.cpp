#include "shell/reply_inbox.h"

#include <net/protocol/voice_commands.h>
#include <win/clock.h>

#include <utility>

bool ReplyInbox::Push(ServiceReply reply) {
  size_t dropped = 0;
  {
    AutoLock lock(m_lock);
    if (reply.seatMessages) {
      const auto waiting = m_waitingSeats.find(reply.seatMessages->ipv4);
      if (waiting != m_waitingSeats.end()) {
        m_replies[waiting->second - m_taken].seatMessages->Merge(std::move(*reply.seatMessages));
        return false;
      }
    }
    if (m_replies.size() < kMostWaiting) {
      if (reply.command == CMD_QUERY_OFFLINE_CLIENTS) m_waitingSeats.clear();
      if (reply.seatMessages) m_waitingSeats[reply.seatMessages->ipv4] = m_taken + m_replies.size();
      m_replies.push_back(std::move(reply));
      return m_replies.size() == 1;
    }
    dropped = 1;
    ++m_dropped;
  }
  m_dropLog.Dropped(dropped, kMostWaiting, GetTickCount64());
  return false;
}

std::deque<ServiceReply> ReplyInbox::TakeFront(size_t count) {
  std::deque<ServiceReply> taken;
  while (!m_replies.empty() && taken.size() < count) {
    ServiceReply& front = m_replies.front();
    if (front.seatMessages) {
      const auto waiting = m_waitingSeats.find(front.seatMessages->ipv4);
      if (waiting != m_waitingSeats.end() && waiting->second == m_taken) m_waitingSeats.erase(waiting);
    }
    taken.push_back(std::move(front));
    m_replies.pop_front();
    ++m_taken;
  }
  return taken;
}

std::deque<ServiceReply> ReplyInbox::TakeAll() {
  AutoLock lock(m_lock);
  return TakeFront(m_replies.size());
}

std::deque<ServiceReply> ReplyInbox::Take(size_t count, bool& more) {
  std::deque<ServiceReply> taken;
  {
    AutoLock lock(m_lock);
    taken = TakeFront(count);
    more = !m_replies.empty();
  }
  if (!more) m_dropLog.Flush(GetTickCount64());
  return taken;
}

size_t ReplyInbox::DroppedCount() {
  AutoLock lock(m_lock);
  return m_dropped;
}
