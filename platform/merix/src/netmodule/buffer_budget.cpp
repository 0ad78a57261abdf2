/*
 * Settles each change of a connection's charge against the shared budget, under one mutex. When a
 * charge shrinks, Change returns the bytes; when it grows, Change asks RoomFor, and if that falls
 * short MakeRoom picks old holders to give way. Their charges move from m_used to m_givingBack and
 * stay there until the owners lower them, at the latest in the destructor. Holders are listed by
 * m_since, so a search ends at the first one too young.
 */
#include "buffer_budget.h"

#include <algorithm>

namespace merix_internal {

BufferAccount::~BufferAccount() {
  if (m_charged > 0) Change(0, Clock::now());
}

bool BufferAccount::GivingWay() const {
  GuardedLock lock(m_budget.m_mutex);
  return m_givingWay;
}

bool BufferAccount::Change(size_t charge, Clock::time_point now) {
  GuardedLock lock(m_budget.m_mutex);
  // GiveWay already took this charge out of m_used and off the list, so only m_givingBack shrinks
  // here.
  if (m_givingWay) {
    if (charge > m_charged) return false;  // on its way out
    m_budget.m_givingBack -= m_charged - charge;
  } else if (charge < m_charged) {
    m_budget.TakeBack(*this, m_charged - charge);
    if (charge == 0) m_budget.Unregister(*this);
  } else {
    const size_t growth = charge - m_charged;
    if (growth > m_budget.RoomFor(*this)) {
      if (!m_budget.MakeRoom(growth, *this, now)) return false;
      if (m_charged > 0) m_budget.Unregister(*this);  // it took from a pledge: it counts anew
    }
    if (!m_registered.is_linked()) m_budget.Register(*this, now);
    m_budget.Lend(*this, growth);
  }
  m_charged = charge;
  return true;
}

size_t BufferBudget::Used() const {
  GuardedLock lock(m_mutex);
  return m_used;
}

size_t BufferBudget::GivingBack() const {
  GuardedLock lock(m_mutex);
  return m_givingBack;
}

void BufferBudget::Register(BufferAccount& account, Clock::time_point now) {
  // Clocks read on other threads before the mutex may be a little behind: the list stays in order.
  account.m_since = m_holders.empty() ? now : std::max(now, m_holders.back().m_since);
  m_holders.push_back(account);
}

void BufferBudget::Unregister(BufferAccount& account) { m_holders.erase(m_holders.iterator_to(account)); }

size_t BufferBudget::RoomFor(const BufferAccount& account) const {
  const size_t room = m_bytes - m_used;
  // With 100 bytes, a reserve of 20, strangers using 70 and known accounts 10, a known account has
  // room for 20, a stranger for min(20, 10) = 10.
  return account.m_known ? room : std::min(room, m_bytes - m_reserve - m_strangersUsed);
}

void BufferBudget::Lend(const BufferAccount& account, size_t bytes) {
  m_used += bytes;
  if (!account.m_known) m_strangersUsed += bytes;
}

void BufferBudget::TakeBack(const BufferAccount& account, size_t bytes) {
  m_used -= bytes;
  if (!account.m_known) m_strangersUsed -= bytes;
}

bool BufferBudget::MakeRoom(size_t growth, const BufferAccount& needer, Clock::time_point now) {
  // The first pass only counts, so no holder is closed for a needer that is refused anyway; under
  // the same mutex the second picks the same holders.
  if (RoomFromHolders(growth, needer, now, false) < growth) return false;
  RoomFromHolders(growth, needer, now, true);
  return true;
}

size_t BufferBudget::RoomFromHolders(size_t growth, const BufferAccount& needer, Clock::time_point now, bool giveWay) {
  // A holder's charge freed adds to both of a stranger's limits alike.
  size_t room = RoomFor(needer);
  // A local copy: GiveWay raises m_givingBack itself, and rereading it would count a holder twice.
  size_t givingBack = m_givingBack;
  for (auto next = m_holders.begin(); next != m_holders.end() && room < growth;) {
    BufferAccount& holder = *next++;                   // before GiveWay takes it off the list
    if (now - holder.m_since < kGivesWayAfter) break;  // and so have all after it
    if (&holder == &needer || (holder.m_known && !needer.m_known) || givingBack + holder.m_charged > m_bytes) continue;
    room += holder.m_charged;
    givingBack += holder.m_charged;
    if (giveWay) GiveWay(holder);
  }
  return room;
}

void BufferBudget::GiveWay(BufferAccount& holder) {
  Unregister(holder);
  holder.m_givingWay = true;
  TakeBack(holder, holder.m_charged);
  m_givingBack += holder.m_charged;
  holder.m_owner.GiveWay();
}

}  // namespace merix_internal
