/*
 * Holds the timed casts in memory, keyed by id, and sends those that are due to the voice end.
 * Rows come from the database through LoadRows, and CheckTimeCasts compares their time texts with
 * the local clock on every pass. m_lock guards the map as well as the memory of the last fired
 * minute and voice, which keeps repeated passes within one minute from firing again.
 */
#include <server/voice/time_cast_scheduler.h>

#include <server/db/extrapp_db.h>
#include <server/voice/voice_end_link.h>
#include <server/voice/voice_json.h>
#include <server/voice/voice_limits.h>
#include <server/voice/voice_settings_store.h>

#include <net/protocol/voice_commands.h>

#include <merix/log.h>
#include <merix/text.h>
#include <win/clock.h>
#include <win/unicode.h>

#include <cwchar>

#include "voice_sql.h"

namespace merix {

// Both parts are padded to two digits, so five past seven gives "07:05"; CheckTimeCasts searches
// the stored times for exactly this form.
std::wstring FormatHourMinute(const SYSTEMTIME& time) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%02d:%02d", time.wHour, time.wMinute);
  return text;
}

TimeCastScheduler::TimeCastScheduler(ExtrappDb& db, VoiceSettingsStore& settings, VoiceEndLink& voiceEnd)
    : m_db(db), m_settings(settings), m_voiceEnd(voiceEnd) {}

namespace {

// The inner join leaves out a timed cast whose voice has no row in tCast. LoadRows reads the
// columns by position, so their order and count must match it.
const char* const kTimeCastRows =
    "SELECT tTimeCast.id,tCast.voiceid, theme, content, issystem,modifytime,time FROM main.tCast "
    "INNER JOIN main.tTimeCast ON tCast.voiceid=tTimeCast.voiceid";

}  // namespace

// Adds or replaces entries by id; entries whose rows are gone stay in the map until they are
// erased.
bool TimeCastScheduler::LoadTimeCast() { return LoadRows({std::string(kTimeCastRows) + ";", {}}); }

void TimeCastScheduler::LoadTimeCastRow(int id) {
  LoadRows({std::string(kTimeCastRows) + " WHERE tTimeCast.id=?;", {SqlU32(static_cast<DWORD>(id))}});
}

// Returns false when no row matches, not only on errors. Each row is stored as soon as it is read,
// so rows before a failing one are kept.
bool TimeCastScheduler::LoadRows(const SqlStatement& statement) {
  CppSQLite3Query query;
  if (!m_db.execSqlEx(statement, query)) {
    AfxLogWrite(AfxGetProgramLog(), L"LoadTimeCast fail!");
    return false;
  }
  try {
    if (query.numFields() != 7 || query.eof()) return false;
    for (; !query.eof(); query.nextRow()) {
      // A new object for each row: an entry already in the map is replaced as a whole, not changed
      // in place.
      auto entry = std::make_shared<tagTimeCastInfo>();
      entry->id = query.getIntField(0);
      entry->voiceid = query.getIntField(1);
      entry->issystem = query.getIntField(4);
      entry->modifytime = query.getIntField(5);
      entry->theme = StoredText(query.fieldValue(2), kThemeLimit);
      entry->content = StoredText(query.fieldValue(3), kContentLimit);
      entry->time = StoredText(query.fieldValue(6), kTimeLimit);
      PutTimeCast(entry);
    }
    return true;
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::LoadTimeCast db catch error:%s", Utf8ToWide(e.errorMessage()).c_str());
    return false;
  }
}

void TimeCastScheduler::PutTimeCast(const std::shared_ptr<tagTimeCastInfo>& entry) {
  AutoLock lock(m_lock);
  m_timeCasts[entry->id] = entry;
}

void TimeCastScheduler::EraseTimeCast(int id) {
  AutoLock lock(m_lock);
  m_timeCasts.erase(id);
}

void TimeCastScheduler::EraseTimeCastsOfVoice(int voiceid) {
  AutoLock lock(m_lock);
  std::erase_if(m_timeCasts, [voiceid](const auto& item) { return item.second->voiceid == voiceid; });
}

void TimeCastScheduler::CheckTimeCasts() {
  // One copy for the whole pass, so the settings lock is never taken under the map lock.
  const MonitorOptions settings = m_settings.CopySettings();
  if (!settings.starttimecast) return;
  AutoLock lock(m_lock);
  SYSTEMTIME local;
  GetLocalTime(&local);
  const std::wstring nowText = FormatHourMinute(local);
  // The minute is remembered with its day, so that each time fires every day.
  wchar_t minuteKey[40];
  // For example "2024-05-01 08:30". With the time alone, a cast set for 08:30 would match
  // yesterday's key and stay silent if nothing else had fired since.
  std::swprintf(minuteKey, 40, L"%04d-%02d-%02d %ls", local.wYear, local.wMonth, local.wDay, nowText.c_str());
  // Something already fired in this minute, so later passes skip it. A pass without a match leaves
  // the key alone, and the next pass looks again.
  if (m_lastFiredMinute == minuteKey) return;
  for (const auto& [id, entry] : m_timeCasts) {
    // A substring search, so one entry can name several times: "08:30,12:00" fires at both.
    if (entry->time.find(nowText) == std::wstring::npos) continue;
    // Applies within one pass only, and only to the voice fired last: entries with voices 3, 3, 5
    // visited in that order send 3 and 5 once each.
    if (m_lastFiredMinute == minuteKey && static_cast<DWORD>(entry->voiceid) == m_lastFiredVoiceId) continue;
    FireTimeCast(id, settings);
    m_lastFiredMinute = minuteKey;
    m_lastFiredVoiceId = static_cast<DWORD>(entry->voiceid);
    AfxLogWrite(AfxGetProgramLog(), L"定时广播产生：voiceid=%u,time=%s", static_cast<unsigned>(entry->voiceid),
                nowText.c_str());
  }
}

// The caller must hold m_lock, since the map is read here without locking. An empty JSON text
// sends nothing.
void TimeCastScheduler::FireTimeCast(int id, const MonitorOptions& settings) {
  const auto it = m_timeCasts.find(id);
  if (it == m_timeCasts.end()) return;
  const std::string json = BuildCastVoiceJson(settings, *it->second);
  if (!json.empty()) m_voiceEnd.PushToVoiceEnd(json, CMD_PLAY_TIMECAST);
}

}  // namespace merix
