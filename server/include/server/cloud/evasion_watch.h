#pragma once
#include <atomic>
#include <string>
#include <vector>

#include <server/cloud/seat_table.h>

class package;

namespace merix {

class EvasionHistory;
class WhiteList;

// Begins, follows and ends the evasions of the seats: a seat that runs on the diskless-boot
// system while the billing agent does not bill it, and that is neither locked, white nor an
// administrator's. Evasions longer than the time-out go into the history.
class EvasionWatch {
 public:
  static constexpr DWORD kMinTimeout = 120;

  EvasionWatch(SeatTable& table, EvasionHistory& history, WhiteList& whiteList);

  // The configured time-out in seconds; anything below the minimum counts as the minimum.
  void SetTimeout(int configured);
  DWORD Timeout() const { return m_timeout; }

  // One pass over the seat table; false when the table is empty.
  bool RunPass(DWORD now, bool debug);
  // The billing agent is absent: every running evasion ends (and is saved when long enough).
  void CloseAll(DWORD now);
  // Every running evasion is saved (the service stops).
  void SaveRunning(DWORD now);
  // The table watched; its lock is the seat lock of the requirements below.
  SeatTable& Table() { return m_table; }

  // A seat no diskless-boot server lists any more.
  void TakeOffline(tagCloudClientInfo& seat, DWORD now) REQUIRES(Table().Lock());
  void TakeAllOffline(DWORD now);
  // Empties the table; running evasions are saved first, so none is lost.
  void ClearTable(DWORD now);

  // Names went onto the white list or off it: seats of those names (ignoring case) follow, in
  // one pass over the table however many names there are.
  void WhiteUsersAdded(const std::vector<std::wstring>& names, DWORD now);
  void WhiteUsersDeleted(const std::vector<std::wstring>& names);

  // Current evasions at least as long as the time-out, as the console lists them.
  DWORD WriteCurrent(package& reply);
  // Current evasions longer than the time-out (those that will be saved).
  DWORD CountCurrent();

  // Writes what is queued; call after the seat lock's span of changes (under it is fine).
  void Flush();

 private:
  void EndEvasion(tagCloudClientInfo& seat, DWORD now) REQUIRES(Table().Lock());
  bool SaveEvasion(const tagCloudClientInfo& seat) REQUIRES(Table().Lock());

  SeatTable& m_table;
  EvasionHistory& m_history;
  WhiteList& m_whiteList;
  std::atomic<DWORD> m_timeout{kMinTimeout};  // read by the passes, set by the console's queries
};

}  // namespace merix
