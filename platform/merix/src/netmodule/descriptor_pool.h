// The descriptors the server modules of one process hold for their connections. Each module may
// always hold its floor, a share of half of them; the other half goes to whichever module takes it
// first, while it is free. So one service can hold all its seats while the other holds few. When
// the pool is full, a module below what another holds takes a place back from it: the other
// closes the longest-idle connection of its address holding the most, when that address gives way
// (places.h). So an attack on one service never keeps the other below half the pool, and all
// together never pass it.
// Lock order: the pool's lock before a module's; a module calls the pool without its own lock.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

#include <win/types.h>

namespace merix_internal {

class DescriptorPool {
 public:
  // A member's way of giving a place to a newcomer of another module whose address holds
  // newcomerHeld there: true when it closed a connection for it. Called with the pool's lock held.
  using GiveWay = std::function<bool(size_t newcomerHeld, DWORD newcomerIpv4)>;

  // The process's pool, sized when the first module joins it: the soft limit less the reserve,
  // shared by the modules the process says it runs.
  static DescriptorPool& Process();

  DescriptorPool() = default;
  DescriptorPool(size_t available, size_t modules) : m_available(available), m_modules(modules) {}

  // A module that starts; its member number.
  int Join(GiveWay giveWay);
  // Once it holds nothing; no GiveWay of it runs after this.
  void Leave(int member);
  // The most a member may ever hold: what the floors of the others leave.
  size_t Most() const;
  // One more connection of the member, when the others' floors leave room for it.
  bool TakeOne(int member);
  // One more connection of the member in place of one that a member holding more gives up.
  bool TakeBack(int member, size_t newcomerHeld, DWORD newcomerIpv4);
  void GiveOne(int member);

 private:
  struct Member {
    size_t held;
    GiveWay giveWay;
  };

  size_t Floor() const;  // m_mutex held
  size_t Members() const { return std::max(m_modules, m_members.size()); }

  mutable std::mutex m_mutex;
  size_t m_available = 0;
  size_t m_modules = 1;
  std::map<int, Member> m_members;
  int m_nextMember = 0;
};

}  // namespace merix_internal
