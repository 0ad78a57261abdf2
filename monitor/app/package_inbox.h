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

 private:
  std::mutex m_mutex;
  std::deque<std::vector<BYTE>> m_packages;
};
