// Replies and pushes that workers read, waiting for the user-interface thread. A worker pushes
// and, when the inbox was empty, wakes the window with one posted message; the window takes them
// in slices. While the window is that far behind, more are dropped, with one log line then and
// one with their count once it caught up.
#pragma once

#include "replies/service_reply.h"

#include <merix/log.h>

#include <deque>
#include <mutex>

class ReplyInbox {
 public:
  static constexpr size_t kMostWaiting = 10000;

  // true when the inbox was empty: the caller wakes the window.
  bool Push(ServiceReply reply) {
    std::lock_guard lock(m_mutex);
    if (m_replies.size() >= kMostWaiting) {
      if (m_dropped++ == 0)
        AfxLogWrite(AfxGetProgramLog(), L"UIMainView::OnNetCallback->the window is %u packages behind: dropping more.",
                    static_cast<unsigned>(m_replies.size()));
      return false;
    }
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
    if (!more && m_dropped) {
      AfxLogWrite(AfxGetProgramLog(), L"UIMainView::OnNetCallback->%u packages dropped while the window was behind.",
                  static_cast<unsigned>(m_dropped));
      m_dropped = 0;
    }
    return taken;
  }

 private:
  std::mutex m_mutex;
  std::deque<ServiceReply> m_replies;
  size_t m_dropped = 0;
};
