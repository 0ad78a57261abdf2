/*
 * Counts dropped rows under a lock and writes the total as one log line when the period allows it,
 * so a flood of drops costs few lines.
 */
#include <monitor/rows_dropped_log.h>

#include <merix/log.h>

bool RowsDroppedLog::Dropped(size_t rows, size_t bound, ULONGLONG nowMs) {
  if (rows == 0) return false;
  AutoLock lock(m_lock);
  m_counted += rows;
  m_bound = bound;
  return WriteIfDue(nowMs);
}

bool RowsDroppedLog::Flush(ULONGLONG nowMs) {
  AutoLock lock(m_lock);
  return m_counted > 0 && WriteIfDue(nowMs);
}

// Both callers hold m_lock here. A false return leaves m_counted untouched, so the next due line
// includes it.
bool RowsDroppedLog::WriteIfDue(ULONGLONG nowMs) {
  if (m_wroteLine && nowMs - m_lastLineMs < kLinePeriodMs) return false;
  AfxLogNoise(AfxGetProgramLog(), L"%s: %u rows dropped beyond its bound of %u (told at most once a minute).",
              m_what.c_str(), static_cast<unsigned>(m_counted), static_cast<unsigned>(m_bound));
  m_counted = 0;
  m_lastLineMs = nowMs;
  m_wroteLine = true;
  return true;
}
