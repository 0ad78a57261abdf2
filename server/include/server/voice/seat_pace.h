#pragma once
#include <server/voice/address_table.h>
#include <server/voice/once_a_minute.h>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

namespace merix {

// How often one seat address's calls and chat messages go out to the consoles (and a call to the
// voice end): the seat client keeps the call interval itself, but a seat is any program on any of
// the PC's addresses. What is held back is still answered as usual. Each table keeps at most a
// bound of addresses and forgets first the one whose last call went out longest ago, or whose
// last message came longest ago; a held-back address is logged once a minute. The lock is taken
// alone.
class SeatPace {
 public:
  // A burst of chat messages at once, then one a second: more than anyone types.
  static constexpr DWORD kChatBurst = 10;
  // A seat counts its wait from its own send; the way to the service and the clock's tick may
  // take up to a second of it.
  static constexpr DWORD kCallGraceSeconds = 1;

  explicit SeatPace(size_t addressBound);

  // Times and the interval in seconds. True when the call goes out: the address's last call that
  // went out was at least the interval ago (less the grace), or there was none.
  bool CallGoesOut(DWORD ip, DWORD now, DWORD interval) EXCLUDES(m_lock);
  // True when the message goes out: the address has not used up its burst.
  bool ChatGoesOut(DWORD ip, DWORD now) EXCLUDES(m_lock);

 private:
  struct LastCall {
    DWORD time = 0;
    OnceAMinute heldBackLog;
  };
  struct ChatAllowance {
    DWORD left = kChatBurst;
    DWORD refilled = 0;  // the second up to which the allowance is counted
    OnceAMinute heldBackLog;
  };

  CriticalSectionEx m_lock;
  AddressTable<LastCall> m_calls GUARDED_BY(m_lock);
  AddressTable<ChatAllowance> m_chats GUARDED_BY(m_lock);
};

}  // namespace merix
