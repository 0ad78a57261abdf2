#pragma once
#include <server/db/sql_statement.h>
#include <server/voice/voice_records.h>

#include <net/lock.h>
#include <net/protocol/monitor_options.h>
#include <merix/thread_annotations.h>

#include <map>
#include <memory>
#include <string>

namespace merix {

class ExtrappDb;
class VoiceEndLink;
class VoiceSettingsStore;

// The loaded times of the timed broadcasts and the minute check that plays them. A due broadcast
// is built and queued for the voice end while the map is locked, so this lock comes before the
// voice-end link's queue; the settings are copied before it is taken.
class TimeCastScheduler {
 public:
  TimeCastScheduler(ExtrappDb& db, VoiceSettingsStore& settings, VoiceEndLink& voiceEnd);

  // Adds or replaces the entries of every stored time; false when none could be read.
  bool LoadTimeCast() EXCLUDES(m_lock);
  // Adds or replaces the entry of one stored time row; none when its theme is gone.
  void LoadTimeCastRow(int id) EXCLUDES(m_lock);
  void PutTimeCast(const std::shared_ptr<tagTimeCastInfo>& entry) EXCLUDES(m_lock);
  void EraseTimeCast(int id) EXCLUDES(m_lock);
  void EraseTimeCastsOfVoice(int voiceid) EXCLUDES(m_lock);
  // Plays what is due this minute, each entry once a day, while timed broadcasts are on.
  void CheckTimeCasts() EXCLUDES(m_lock);

 private:
  void FireTimeCast(int id, const MonitorOptions& settings) REQUIRES(m_lock);
  bool LoadRows(const SqlStatement& statement) EXCLUDES(m_lock);

  ExtrappDb& m_db;
  VoiceSettingsStore& m_settings;
  VoiceEndLink& m_voiceEnd;
  CriticalSectionEx m_lock;
  std::map<int, std::shared_ptr<tagTimeCastInfo>> m_timeCasts GUARDED_BY(m_lock);
  std::wstring m_lastFiredMinute GUARDED_BY(m_lock);  // "YYYY-MM-DD HH:MM" of the last job fired
  DWORD m_lastFiredVoiceId GUARDED_BY(m_lock) = 0;
};

}  // namespace merix
