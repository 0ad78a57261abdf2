// The descriptors the server modules of one process hold for their connections, each held from
// the accept until the socket is closed. Each module may always hold its floor, a share of half of
// them; the other half goes to whichever module takes it first, while it is free. So one service
// can hold all its seats while the other holds few. When the pool is full, a newcomer may only take
// the place of a connection closed for it: in its own module (places.h), or in a module holding
// more, which closes the longest-idle connection of its address holding the most when that address
// gives way. Such a newcomer takes its descriptor from a small overdraft at once, while the closed
// connection's goes back once its loop has closed it; so an attack on one service never keeps the
// other below half the pool, and all together never pass the pool and the overdraft.
// Lock order: the pool's lock before a module's; a module calls the pool without its own lock.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <merix/guarded_mutex.h>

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
  DescriptorPool(size_t available, size_t modules, size_t overdraft)
      : m_available(available), m_modules(modules), m_overdraft(overdraft) {}

  // A module that starts; its member number.
  int Join(GiveWay giveWay);
  // Once it holds nothing; no GiveWay of it runs after this.
  void Leave(int member);
  // The most a member may ever hold: what the floors of the others leave.
  size_t Most() const;
  // One more connection of the member, when the others' floors leave room for it.
  bool TakeOne(int member);
  // One more connection of the member while the pool is full, for a newcomer that takes the place
  // of a connection being closed; false once the overdraft, the descriptors beyond the pool that
  // such newcomers may hold while those are still open, is used up. A newcomer whose address holds
  // few (Places::HoldsFew: a seat's links, the console's) may take all of it, others a quarter: the
  // places a crowd of addresses swaps among itself never use up the room seats need, even while
  // each address of a crowd that has just come holds few.
  bool TakeOverdraft(int member, bool fewFromAddress);
  // Asks the member holding the most beyond its floor, if it still holds more after giving one, to
  // close a connection for a newcomer of the member whose address holds newcomerHeld there; true
  // when it did. Its descriptor goes back once the socket is closed.
  bool TakeBack(int member, size_t newcomerHeld, DWORD newcomerIpv4);
  // A socket of the member is closed.
  void GiveOne(int member);

 private:
  struct Member {
    size_t held;
    GiveWay giveWay;
  };

  size_t Floor() const REQUIRES(m_mutex);
  size_t Held() const REQUIRES(m_mutex);
  size_t Members() const REQUIRES(m_mutex) { return std::max(m_modules, m_members.size()); }

  mutable GuardedMutex m_mutex;
  size_t m_available GUARDED_BY(m_mutex) = 0;
  size_t m_modules GUARDED_BY(m_mutex) = 1;
  size_t m_overdraft GUARDED_BY(m_mutex) = 0;  // three quarters of the process's own reserve
  std::map<int, Member> m_members GUARDED_BY(m_mutex);
  int m_nextMember GUARDED_BY(m_mutex) = 0;
};

}  // namespace merix_internal
