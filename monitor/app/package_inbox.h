// Packages that workers received, waiting for the user-interface thread. A worker pushes and,
// when the inbox was empty, wakes the window with one posted message; the window takes all.
#pragma once

#include <win/types.h>

#include <deque>
#include <mutex>
#include <vector>

class PackageInbox {
 public:
  // true when the inbox was empty: the caller wakes the window.
  bool Push(std::vector<BYTE> package) {
    std::lock_guard lock(m_mutex);
    m_packages.push_back(std::move(package));
    return m_packages.size() == 1;
  }
  std::deque<std::vector<BYTE>> TakeAll() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_packages, {});
  }
  // At most count of the oldest; more tells whether others still wait.
  std::deque<std::vector<BYTE>> Take(size_t count, bool& more) {
    std::lock_guard lock(m_mutex);
    std::deque<std::vector<BYTE>> taken;
    while (!m_packages.empty() && taken.size() < count) {
      taken.push_back(std::move(m_packages.front()));
      m_packages.pop_front();
    }
    more = !m_packages.empty();
    return taken;
  }

 private:
  std::mutex m_mutex;
  std::deque<std::vector<BYTE>> m_packages;
};
