/*
 * Queues replies between the worker threads and the window thread under one lock. Push numbers the
 * entries in rising order and keeps, for each seat that may still be joined, the number of its
 * entry; the Take methods remove from the front and keep that index in step through Forget.
 */
#include "shell/reply_inbox.h"

#include <net/protocol/voice_commands.h>
#include <win/clock.h>

#include <algorithm>
#include <utility>

bool ReplyInbox::Push(ServiceReply reply) {
  bool dropped = false;
  bool wake = false;
  {
    AutoLock lock(m_lock);
    if (reply.seatMessages) {
      const auto waiting = m_waitingSeats.find(reply.seatMessages->ipv4);
      if (waiting != m_waitingSeats.end()) {
        // A binary search works because entries are only added at the end with a higher number,
        // and removals keep the order.
        const auto entry = std::lower_bound(m_entries.begin(), m_entries.end(), waiting->second,
                                            [](const Entry& e, std::uint64_t number) { return e.number < number; });
        entry->reply.seatMessages->Merge(std::move(*reply.seatMessages));
        // No wake: the entry joined was already waiting, and its arrival in the empty inbox woke
        // the window.
        return false;
      }
    }
    if (m_entries.size() >= kMostWaiting) {
      dropped = true;
      ++m_dropped;
      if (!DropOldestSeat()) reply = ServiceReply{};  // only replies wait: the new one goes
    }
    if (reply.command != 0) {
      if (reply.command == CMD_QUERY_OFFLINE_CLIENTS) m_waitingSeats.clear();
      if (reply.seatMessages) m_waitingSeats[reply.seatMessages->ipv4] = m_nextNumber;
      m_entries.push_back(Entry{m_nextNumber++, std::move(reply)});
      wake = m_entries.size() == 1;
    }
  }
  // Logged after the lock is released, so the window thread is not held up by it.
  if (dropped) m_dropLog.Dropped(1, kMostWaiting, GetTickCount64());
  return wake;
}

void ReplyInbox::Forget(const Entry& entry) {
  if (!entry.reply.seatMessages) return;
  const auto waiting = m_waitingSeats.find(entry.reply.seatMessages->ipv4);
  // After a list of gone seats, a seat can have entry 5 still queued and a newer 9 in the index;
  // forgetting 5 must leave 9.
  if (waiting != m_waitingSeats.end() && waiting->second == entry.number) m_waitingSeats.erase(waiting);
}

bool ReplyInbox::DropOldestSeat() {
  const auto oldest = std::find_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& entry) { return entry.reply.seatMessages.has_value(); });
  if (oldest == m_entries.end()) return false;
  Forget(*oldest);
  m_entries.erase(oldest);
  return true;
}

std::deque<ServiceReply> ReplyInbox::TakeFront(size_t count) {
  std::deque<ServiceReply> taken;
  while (!m_entries.empty() && taken.size() < count) {
    Forget(m_entries.front());
    taken.push_back(std::move(m_entries.front().reply));
    m_entries.pop_front();
  }
  return taken;
}

std::deque<ServiceReply> ReplyInbox::TakeAll() {
  AutoLock lock(m_lock);
  return TakeFront(m_entries.size());
}

std::deque<ServiceReply> ReplyInbox::Take(size_t count, bool& more) {
  std::deque<ServiceReply> taken;
  {
    AutoLock lock(m_lock);
    taken = TakeFront(count);
    more = !m_entries.empty();
  }
  if (!more) m_dropLog.Flush(GetTickCount64());
  return taken;
}

size_t ReplyInbox::DroppedCount() {
  AutoLock lock(m_lock);
  return m_dropped;
}
