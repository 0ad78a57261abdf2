// A list the console keeps within a bound says in its log when rows went for the bound. A line
// each time would itself be a flood: the first line goes at once, later ones at most once a
// minute, each with the number of rows dropped since the line before. The lines are the noise
// of peers (AfxLogNoise), never the lines that matter. Safe from any thread.
#pragma once

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include <string>

class RowsDroppedLog {
 public:
  static constexpr ULONGLONG kLinePeriodMs = 60000;

  // what: the list, as the line names it.
  explicit RowsDroppedLog(std::wstring what) : m_what(std::move(what)) {}

  // rows went for a bound of bound rows at nowMs (the tick count); true when a line was written now.
  bool Dropped(size_t rows, size_t bound, ULONGLONG nowMs);
  // Writes the rows counted since the last line once its minute is over; true when it did.
  bool Flush(ULONGLONG nowMs);

 private:
  bool WriteIfDue(ULONGLONG nowMs) REQUIRES(m_lock);

  const std::wstring m_what;
  CriticalSectionEx m_lock;
  size_t m_bound GUARDED_BY(m_lock) = 0;  // as the last drop told it
  size_t m_counted GUARDED_BY(m_lock) = 0;
  ULONGLONG m_lastLineMs GUARDED_BY(m_lock) = 0;
  bool m_wroteLine GUARDED_BY(m_lock) = false;
};
