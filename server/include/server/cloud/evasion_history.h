#pragma once
#include <deque>
#include <string>

#include <net/lock.h>
#include <win/types.h>

class package;

namespace merix {

class ExtrappDb;

// One finished evasion as the history keeps it. Times are seconds since 1970.
struct EvasionRecord {
  std::wstring name;
  DWORD ip = 0;
  std::wstring mac;
  DWORD begin = 0;
  DWORD end = 0;
  DWORD duration = 0;
};

// The evasion history of "config\tolvane.db". Finished evasions are queued and written together;
// rows that could not be written stay queued for the next write, so a failing database loses
// nothing while the service runs.
class EvasionHistory {
 public:
  static constexpr DWORD kKeepDays = 30;
  // Rows kept while the database refuses them; the oldest go first beyond this.
  static constexpr size_t kMaxQueued = 10000;
  // History rows in one reply, and the running size after which the reply ends.
  static constexpr DWORD kMaxReplyRows = 1000;
  static constexpr DWORD kMaxReplyUnits = 32768;

  explicit EvasionHistory(ExtrappDb& db);

  void Add(EvasionRecord record);
  // Writes every queued row in one transaction; false when they stay queued.
  bool Flush();
  size_t Queued();

  void Purge(DWORD now);
  DWORD Count();
  // The history reply: newest rows first, then current.
  void WriteHistory(package& reply, DWORD current);
  // Deletes the whole history, the queued rows included.
  bool Clear();

 private:
  ExtrappDb& m_db;
  CriticalSectionEx m_lock;
  std::deque<EvasionRecord> m_queued GUARDED_BY(m_lock);
};

}  // namespace merix
