/*
 * Decides for each address whether a call or chat message is relayed now or held back. Both
 * methods look up the address's record under one lock and return the decision; the caller passes
 * in the time. Held-back tries are logged only when the record's log is due, after the lock is
 * released.
 */
#include <server/voice/seat_pace.h>

#include <merix/log.h>
#include <merix/text.h>

#include <algorithm>

namespace merix {

namespace {

void logHeldBack(const wchar_t* format, DWORD ip, DWORD value) {
  wchar_t dotted[20];
  AfxIpToText(ip, dotted, 20);
  AfxLogNoise(AfxGetProgramLog(), format, dotted, static_cast<unsigned>(value));
}

}  // namespace

SeatPace::SeatPace(size_t addressBound) : m_calls(addressBound), m_chats(addressBound) {}

bool SeatPace::CallGoesOut(DWORD ip, DWORD now, DWORD interval) {
  bool log = false;
  {
    AutoLock lock(m_lock);
    bool added = false;
    // Never null: no record here is held, the oldest makes room.
    auto* entry = m_calls.FindOrAdd(ip, added);
    LastCall& last = entry->record;
    // A clock set back lets the call through rather than hold the seat for the difference.
    if (added || now < last.time || now - last.time + kCallGraceSeconds >= interval) {
      // Set only when a call goes out, so repeated tries do not lengthen the wait.
      last.time = now;
      m_calls.MarkNewest(*entry);
      return true;
    }
    log = last.heldBackLog.Due(now);
  }
  if (log)
    logHeldBack(
        L"CVoiceSev::doTransferMonitor->calls from %s within the call interval (%u s) are answered, not relayed", ip,
        interval);
  return false;
}

bool SeatPace::ChatGoesOut(DWORD ip, DWORD now) {
  bool log = false;
  {
    AutoLock lock(m_lock);
    bool added = false;
    auto* entry = m_chats.FindOrAdd(ip, added);
    ChatAllowance& allowance = entry->record;
    if (added || now < allowance.refilled) allowance.refilled = now;
    // One message is regained per second, up to kChatBurst. Capping the elapsed time first keeps
    // the sum from overflowing after a long pause.
    allowance.left = std::min(kChatBurst, allowance.left + std::min(kChatBurst, now - allowance.refilled));
    allowance.refilled = now;
    m_chats.MarkNewest(*entry);
    if (allowance.left > 0) {
      --allowance.left;
      return true;
    }
    log = allowance.heldBackLog.Due(now);
  }
  if (log)
    logHeldBack(
        L"CVoiceSev::doTransferMonitor->chat messages from %s past %u at once and one a second are answered, "
        L"not relayed",
        ip, kChatBurst);
  return false;
}

}  // namespace merix
