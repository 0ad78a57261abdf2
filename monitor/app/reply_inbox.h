// Replies and pushes that workers read, waiting for the user-interface thread. A worker pushes
// and, when the inbox was empty, wakes the window with one posted message; the window takes them
// in slices.
#pragma once

#include "service_reply.h"

#include <deque>
#include <mutex>

class ReplyInbox {
 public:
  // true when the inbox was empty: the caller wakes the window.
  bool Push(ServiceReply reply) {
    std::lock_guard lock(m_mutex);
    m_replies.push_back(std::move(reply));
    return m_replies.size() == 1;
  }
  std::deque<ServiceReply> TakeAll() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_replies, {});
  }
  // At most count of the oldest; more tells whether others still wait.
  std::deque<ServiceReply> Take(size_t count, bool& more) {
    std::lock_guard lock(m_mutex);
    std::deque<ServiceReply> taken;
    while (!m_replies.empty() && taken.size() < count) {
      taken.push_back(std::move(m_replies.front()));
      m_replies.pop_front();
    }
    more = !m_replies.empty();
    return taken;
  }

 private:
  std::mutex m_mutex;
  std::deque<ServiceReply> m_replies;
};
