// The memory a server module's connections hold for replies that wait for their reader and for
// packages still arriving. Each connection holds a small allowance freely, so that the small
// packages of a seat or the console always get through; only what a connection holds beyond it
// is taken from the module's budget.
// Once the budget is spent, the budget is fair to newcomers: an attacker must keep its buffer to
// keep memory, while a legitimate transfer is through within moments. So a connection that needs
// more takes it from the connection that has held budget the longest (counted from when its charge
// last rose from zero), provided that one has held it for kGivesWayAfter at least: that holder is
// closed on its own loop, and the needer takes the room its charge frees at once, as a pledge,
// without waiting for the close. Only when no holder qualifies is the needer refused, and closed.
// A part of the budget, the reserve, is the known addresses' (the console's, the billing agent's):
// the others' accounts never hold it, nor does a holder of theirs give way to anyone but a known
// account, so no crowd can take what the front desk needs. A known account takes the reserve first
// and beyond it what the others leave, or what their longest holders give up.
// Bound: what the accounts that keep their charges hold is within the budget (Used), and so is what
// the accounts giving way still hold until they close (GivingBack). So all accounts together hold
// at most twice the budget, plus an allowance each.
// Lock order: the budget's mutex is a leaf but for an owner's GiveWay, which only posts to a
// reactor, whose task mutex is never held while calling out. The mutex is taken only when a charge
// changes: a connection within its allowance never takes it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <merix/guarded_mutex.h>

#include <boost/intrusive/list.hpp>

#include "coarse_clock.h"

namespace merix_internal {

class BufferBudget;

// What one connection holds, with the part beyond its allowance taken from the budget.
class BufferAccount {
 public:
  using Clock = CoarseClock;
  static constexpr size_t kAllowance = 4 * 1024;

  // Whose buffers the account counts.
  class Owner {
   public:
    // The owner is to close, giving its buffers up for a newcomer. Called from another
    // connection's thread with the budget's mutex held, while the account is registered: so the
    // owner is alive (it leaves the registry on its own thread before it can go). It only posts its
    // close to its own loop.
    virtual void GiveWay() = 0;

   protected:
    ~Owner() = default;
  };

  // known: the owner's address is one the service knows, which may take the budget's reserve.
  BufferAccount(BufferBudget& budget, Owner& owner, bool known = false)
      : m_budget(budget), m_owner(owner), m_known(known) {}
  ~BufferAccount();
  BufferAccount(const BufferAccount&) = delete;
  BufferAccount& operator=(const BufferAccount&) = delete;

  // The owner's thread only. The bytes the connection holds now, at now; false, changing nothing,
  // when what it holds beyond the allowance grew and neither the budget nor the holders that give
  // way make room for the growth, or when the account is giving way. The clock is read, and the
  // budget's mutex taken, only when the charge changes.
  bool Hold(size_t bytes) { return Beyond(bytes) == m_charged || Change(Beyond(bytes), Clock::now()); }
  bool Hold(size_t bytes, Clock::time_point now) { return Beyond(bytes) == m_charged || Change(Beyond(bytes), now); }
  const BufferBudget& Budget() const { return m_budget; }
  // The owner's thread only: the part taken from the budget.
  size_t Charged() const { return m_charged; }
  // Whether the account was chosen to give way; its charge is pledged to others.
  bool GivingWay() const;

 private:
  friend class BufferBudget;

  static size_t Beyond(size_t bytes) { return bytes > kAllowance ? bytes - kAllowance : 0; }
  bool Change(size_t charge, Clock::time_point now);

  BufferBudget& m_budget;
  Owner& m_owner;
  const bool m_known;
  // Written by the owner's thread with the budget's mutex held; read by it without, by others with.
  size_t m_charged = 0;
  // The budget's mutex guards the rest. Registered while charged and not giving way.
  boost::intrusive::list_member_hook<> m_registered;
  Clock::time_point m_since;  // when the charge last rose from zero, or it last took from a pledge
  bool m_givingWay = false;
};

class BufferBudget {
 public:
  using Clock = CoarseClock;
  // How long a holder keeps its charge before it may give way: a legitimate transfer on the café's
  // network is through far sooner. A holder that took from a pledge counts anew from then, so what
  // it took is not pledged again while its giver may not have closed yet.
  static constexpr auto kGivesWayAfter = std::chrono::seconds(1);

  // reserve: the part of the bytes only known accounts hold.
  explicit BufferBudget(size_t bytes, size_t reserve = 0) : m_bytes(bytes), m_reserve(std::min(reserve, bytes)) {}
  BufferBudget(const BufferBudget&) = delete;
  BufferBudget& operator=(const BufferBudget&) = delete;

  size_t Size() const { return m_bytes; }
  // Charged to accounts that keep their charges; never beyond Size().
  size_t Used() const;
  // Still held by accounts giving way, whose room others took already; never beyond Size().
  size_t GivingBack() const;

 private:
  friend class BufferAccount;
  using Holders = boost::intrusive::list<
      BufferAccount,
      boost::intrusive::member_hook<BufferAccount, boost::intrusive::list_member_hook<>, &BufferAccount::m_registered>,
      boost::intrusive::constant_time_size<false>>;

  // The account's charge rose from zero, or it took from a pledge.
  void Register(BufferAccount& account, Clock::time_point now) REQUIRES(m_mutex);
  void Unregister(BufferAccount& account) REQUIRES(m_mutex);
  // What the account may take without anyone giving way.
  size_t RoomFor(const BufferAccount& account) const REQUIRES(m_mutex);
  // The account's charge grows, or shrinks, by the bytes.
  void Lend(const BufferAccount& account, size_t bytes) REQUIRES(m_mutex);
  void TakeBack(const BufferAccount& account, size_t bytes) REQUIRES(m_mutex);
  // Whether the longest holders past kGivesWayAfter, other than the needer, make room for the
  // growth by giving way; only then do they, as many as it takes.
  bool MakeRoom(size_t growth, const BufferAccount& needer, Clock::time_point now) REQUIRES(m_mutex);
  // The room there is once those holders give way, as many as the growth takes and the bound on
  // what is given back lets; they give way only when giveWay.
  size_t RoomFromHolders(size_t growth, const BufferAccount& needer, Clock::time_point now, bool giveWay)
      REQUIRES(m_mutex);
  void GiveWay(BufferAccount& holder) REQUIRES(m_mutex);

  const size_t m_bytes;
  const size_t m_reserve;
  mutable GuardedMutex m_mutex;
  size_t m_used GUARDED_BY(m_mutex) = 0;
  size_t m_strangersUsed GUARDED_BY(m_mutex) = 0;  // by the accounts not known, within m_bytes - m_reserve
  size_t m_givingBack GUARDED_BY(m_mutex) = 0;
  // The accounts charged and not giving way, by m_since, the longest holder first.
  Holders m_holders GUARDED_BY(m_mutex);
};

}  // namespace merix_internal
