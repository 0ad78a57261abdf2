#include "buffer_budget.h"

#include <algorithm>

namespace merix_internal {

BufferAccount::~BufferAccount() {
  if (m_charged > 0) Change(0, Clock::now());
}

bool BufferAccount::GivingWay() const {
  std::lock_guard lock(m_budget.m_mutex);
  return m_givingWay;
}

bool BufferAccount::Change(size_t charge, Clock::time_point now) {
  std::lock_guard lock(m_budget.m_mutex);
  if (m_givingWay) {
    if (charge > m_charged) return false;  // on its way out
    m_budget.m_givingBack -= m_charged - charge;
  } else if (charge < m_charged) {
    m_budget.m_used -= m_charged - charge;
    if (charge == 0) m_budget.Unregister(*this);
  } else {
    const size_t growth = charge - m_charged;
    if (growth > m_budget.m_bytes - m_budget.m_used) {
      if (!m_budget.MakeRoom(growth, *this, now)) return false;
      if (m_charged > 0) m_budget.Unregister(*this);  // it took from a pledge: it counts anew
    }
    if (!m_registered.is_linked()) m_budget.Register(*this, now);
    m_budget.m_used += growth;
  }
  m_charged = charge;
  return true;
}

size_t BufferBudget::Used() const {
  std::lock_guard lock(m_mutex);
  return m_used;
}

size_t BufferBudget::GivingBack() const {
  std::lock_guard lock(m_mutex);
  return m_givingBack;
}

void BufferBudget::Register(BufferAccount& account, Clock::time_point now) {
  // Clocks read on other threads before the mutex may be a little behind: the list stays in order.
  account.m_since = m_holders.empty() ? now : std::max(now, m_holders.back().m_since);
  m_holders.push_back(account);
}

void BufferBudget::Unregister(BufferAccount& account) { m_holders.erase(m_holders.iterator_to(account)); }

bool BufferBudget::MakeRoom(size_t growth, const BufferAccount& needer, Clock::time_point now) {
  if (RoomFromHolders(growth, needer, now, false) < growth) return false;
  RoomFromHolders(growth, needer, now, true);
  return true;
}

size_t BufferBudget::RoomFromHolders(size_t growth, const BufferAccount& needer, Clock::time_point now, bool giveWay) {
  size_t room = m_bytes - m_used;
  size_t givingBack = m_givingBack;
  for (auto next = m_holders.begin(); next != m_holders.end() && room < growth;) {
    BufferAccount& holder = *next++;                   // before GiveWay takes it off the list
    if (now - holder.m_since < kGivesWayAfter) break;  // and so have all after it
    if (&holder == &needer || givingBack + holder.m_charged > m_bytes) continue;
    room += holder.m_charged;
    givingBack += holder.m_charged;
    if (giveWay) GiveWay(holder);
  }
  return room;
}

void BufferBudget::GiveWay(BufferAccount& holder) {
  Unregister(holder);
  holder.m_givingWay = true;
  m_used -= holder.m_charged;
  m_givingBack += holder.m_charged;
  holder.m_owner.GiveWay();
}

}  // namespace merix_internal
