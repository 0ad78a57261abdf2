#pragma once
#include <net/lock.h>
#include <net/protocol/monitor_options.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include <string>

class package;

namespace merix {

class ExtrappDb;

// The live voice settings and their one stored row in tSysSet. The lock is held while a new set
// is stored, so the row and the live copy change together (settings lock, then the database's).
class VoiceSettingsStore {
 public:
  explicit VoiceSettingsStore(ExtrappDb& db);

  // Applies the stored row; false when there is none or it cannot be read.
  bool LoadSysSet() EXCLUDES(m_lock);
  // Applies the settings and, with save, stores them; false when storing failed.
  bool UpdateSysSet(const MonitorOptions& settings, bool save) EXCLUDES(m_lock);
  MonitorOptions CopySettings() EXCLUDES(m_lock);
  // Seconds between two calls of a seat, read as the seats read it.
  DWORD SeatCallInterval() EXCLUDES(m_lock);

  void doQuerySysSet(package& reply) EXCLUDES(m_lock);
  void doSaveSysSet(package& request, package& reply) EXCLUDES(m_lock);
  void doQueryClientSet(package& reply) EXCLUDES(m_lock);

 private:
  ExtrappDb& m_db;
  CriticalSectionEx m_lock;
  MonitorOptions m_settings GUARDED_BY(m_lock);
  // The seats' reply, asked by every seat every few seconds: made when the settings change.
  std::string m_clientSetJson GUARDED_BY(m_lock);
  BYTE m_loaded GUARDED_BY(m_lock) = 0;  // 0 until a set was first applied
};

}  // namespace merix
