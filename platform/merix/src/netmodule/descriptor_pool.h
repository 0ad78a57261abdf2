// The descriptors the server modules of one process hold for their connections. Each module may
// always hold its floor, a share of half of them; the other half goes to whichever module takes it
// first, while it is free. So one service can hold all its seats while the other holds few, an
// attack on one service never takes the other's floor, and all together never pass the pool.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

namespace merix_internal {

class DescriptorPool {
 public:
  // The process's pool, sized when the first module joins it: the soft limit less the reserve,
  // shared by the modules the process says it runs.
  static DescriptorPool& Process();

  DescriptorPool() = default;
  DescriptorPool(size_t available, size_t modules) : m_available(available), m_modules(modules) {}

  // A module that starts; its member number.
  int Join();
  void Leave(int member);
  // The most a member may ever hold: what the floors of the others leave.
  size_t Most() const;
  // One more connection of the member, when the others' floors leave room for it.
  bool TakeOne(int member);
  void GiveOne(int member);

 private:
  size_t Floor() const;  // m_mutex held
  size_t Members() const { return std::max(m_modules, m_held.size()); }

  mutable std::mutex m_mutex;
  size_t m_available = 0;
  size_t m_modules = 1;
  std::map<int, size_t> m_held;  // by member
  int m_nextMember = 0;
};

}  // namespace merix_internal
