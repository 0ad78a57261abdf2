// Which password checks of the console logon are made. Each of the console's own addresses (those
// that logged on before, KnownConsoles) has a limit of its own: ten wrong passwords in any sixty
// seconds, after which its logons wait until the oldest of the ten is sixty seconds old. All other
// addresses share one budget of checks: at most thirty in any sixty seconds together, so that no
// number of addresses buys more guesses and no flood of them holds the desk back. Neither limit
// gives more across the turn of a clock's minute. A check beyond a limit is refused without a look
// at the stored number; the refused checks of each minute are told in one line.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <server/cloud/checks_in_sixty_seconds.h>
#include <server/cloud/known_consoles.h>
#include <server/cloud/refused_checks.h>
#include <win/types.h>

namespace merix {

class ExtrappDb;

class LogonGuard {
 public:
  static constexpr DWORD kWrongPasswordsPerMinute = 10;
  static constexpr DWORD kNewAddressChecksPerMinute = 30;

  explicit LogonGuard(ExtrappDb& db) : m_known(db) {}

  // Reads the known consoles; once the database is open. changed: told them, then their changes.
  void Load(KnownConsoles::Listener changed = {}) { m_known.Load(std::move(changed)); }

  // One check: whether it may be made, and against which limit it counts. Times are seconds of
  // the system's clock.
  struct Check {
    bool allowed = false;
    bool known = false;
    DWORD time = 0;  // when it was admitted
  };
  // A known console's check counts as a wrong password until it turns out otherwise, so that
  // checks under way together cannot pass its limit.
  Check Admit(DWORD ip, DWORD now) EXCLUDES(m_lock);
  // The number matched: the address is a known console from now on.
  void Passed(const Check& check, DWORD ip) EXCLUDES(m_lock);
  // The stored number could not be read: the check does not count against the address.
  void Unchecked(const Check& check, DWORD ip) EXCLUDES(m_lock);
  // The number did not match; true for the wrong password that stops the address's logons, at
  // most once in sixty seconds.
  bool Failed(const Check& check, DWORD ip) EXCLUDES(m_lock);
  // Writes the line of refused checks of a minute that is over.
  void FlushLog(DWORD now) { m_refused.Flush(now); }

 private:
  struct WrongPasswords {
    ChecksInSixtySeconds<kWrongPasswordsPerMinute> checks;
    std::optional<DWORD> stopTold;  // when the stop was last told
  };
  // The known console's wrong passwords, when any were counted.
  WrongPasswords* WrongPasswordsOf(const Check& check, DWORD ip) REQUIRES(m_lock);

  KnownConsoles m_known;
  RefusedChecks m_refused;
  CriticalSectionEx m_lock;
  // Wrong passwords of known consoles; addresses none of whose count any more are dropped as it
  // grows.
  std::unordered_map<DWORD, WrongPasswords> m_wrong GUARDED_BY(m_lock);
  ChecksInSixtySeconds<kNewAddressChecksPerMinute> m_newAddressChecks GUARDED_BY(m_lock);
};

}  // namespace merix
