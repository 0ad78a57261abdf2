// The addresses the console last logged on from, the newest sixteen, kept in "config\tolvane.db"
// so that a restarted hub still knows the desk. The logon treats them apart from addresses that
// never logged on (LogonGuard), and the service's network module keeps them out of a crowd's way.
#pragma once

#include <functional>
#include <vector>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

namespace merix {

class ExtrappDb;

class KnownConsoles {
 public:
  static constexpr size_t kMost = 16;
  // Told the addresses once loaded and whenever one comes or goes (not when only their order
  // changes); with the lock held, so that the calls keep the order of the changes.
  using Listener = std::function<void(const std::vector<DWORD>& newestFirst)>;

  explicit KnownConsoles(ExtrappDb& db) : m_db(db) {}

  // Reads the stored addresses; once the database is open.
  void Load(Listener changed = {}) EXCLUDES(m_lock);
  bool Contains(DWORD ip) EXCLUDES(m_lock);
  // The address logged on: it becomes the newest and the oldest beyond kMost is forgotten; the
  // database is written when that changed the order.
  void LoggedOn(DWORD ip) EXCLUDES(m_lock);

 private:
  void ReadStored() REQUIRES(m_lock);
  void Store() REQUIRES(m_lock);

  ExtrappDb& m_db;
  CriticalSectionEx m_lock;
  std::vector<DWORD> m_newestFirst GUARDED_BY(m_lock);
  Listener m_changed GUARDED_BY(m_lock);
};

}  // namespace merix
