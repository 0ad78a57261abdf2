// Replies and pushes that workers read, waiting for the user-interface thread. A worker pushes
// and, when the inbox was empty, wakes the window with one posted message; the window takes them
// in slices. Anyone who forges the server's address can flood the push port, so what waits is
// bounded: the pushes of a seat that already waits join its entry (its count, its newest
// messages), and past kMostWaiting entries the oldest seat's entry makes room (a call heard now
// matters more than one the flood buried), told in the log at most once a minute with the count.
// A list of seats gone closes the entries before it, so that a seat's later call is never taken
// for one from before its link went.
#pragma once

#include "replies/service_reply.h"

#include <monitor/rows_dropped_log.h>
#include <net/lock.h>
#include <merix/thread_annotations.h>

#include <cstdint>
#include <deque>
#include <unordered_map>

class ReplyInbox {
 public:
  // Room for every seat of the largest café to call at once, and the replies beside them.
  static constexpr size_t kMostWaiting = 4096;

  // true when the inbox was empty: the caller wakes the window.
  bool Push(ServiceReply reply);
  std::deque<ServiceReply> TakeAll();
  // At most count of the oldest; more tells whether others still wait.
  std::deque<ServiceReply> Take(size_t count, bool& more);
  size_t DroppedCount();

 private:
  struct Entry {
    std::uint64_t number;  // in the order of arrival
    ServiceReply reply;
  };
  using Entries = std::deque<Entry>;

  // Each entry that leaves takes its seat out of the index.
  void Forget(const Entry& entry) REQUIRES(m_lock);
  // Drops the oldest seat's entry; false when none waits.
  bool DropOldestSeat() REQUIRES(m_lock);
  std::deque<ServiceReply> TakeFront(size_t count) REQUIRES(m_lock);

  CriticalSectionEx m_lock;
  Entries m_entries GUARDED_BY(m_lock);
  std::uint64_t m_nextNumber GUARDED_BY(m_lock) = 0;
  // The number of each seat's waiting entry that later pushes of the seat join.
  std::unordered_map<DWORD, std::uint64_t> m_waitingSeats GUARDED_BY(m_lock);
  size_t m_dropped GUARDED_BY(m_lock) = 0;
  RowsDroppedLog m_dropLog{L"UIMainView::OnNetCallback->packages waiting for the window"};
};
