/*
 * Looks up whether broadcasts, themes, times and settings exist, and finds their ids, for the
 * handlers that write them. The lookups go through FirstInt, which reads a single integer cell, so
 * a failed query and an empty result look alike to them. WriteCast runs one statement in a
 * transaction.
 */
#include <server/voice/voice_cast_store.h>

#include <server/db/extrapp_db.h>

#include "voice_sql.h"

namespace merix {

// On false, value keeps what the caller put there.
bool VoiceCastStore::FirstInt(const SqlStatement& statement, int& value) {
  CppSQLite3Query query;
  if (!m_db.execSqlEx(statement, query)) return false;
  try {
    if (query.eof() || query.numFields() != 1) return false;
    value = query.getIntField(0);
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

bool VoiceCastStore::CastExists(DWORD voiceid, DWORD voicetype) {
  int found = 0;
  return FirstInt(
      {"SELECT voiceid FROM main.tCast WHERE voiceid=? AND voicetype=?;", {SqlU32(voiceid), SqlU32(voicetype)}}, found);
}

// System rows are not counted, so a user's theme may repeat a system name.
bool VoiceCastStore::ThemeExists(const std::wstring& theme, DWORD voicetype) {
  int found = 0;
  return FirstInt({"SELECT voiceid FROM main.tCast WHERE theme=? AND voicetype=? AND issystem = 0;",
                   {SqlText(theme), SqlU32(voicetype)}},
                  found);
}

int VoiceCastStore::FindThemeId(const std::wstring& theme) {
  int voiceid = -1;
  return FirstInt({"SELECT voiceid FROM main.tCast WHERE theme=? AND voicetype=0;", {SqlText(theme)}}, voiceid)
             ? voiceid
             : -1;
}

int VoiceCastStore::FindCastTimeId(DWORD voiceid, const std::wstring& time) {
  int id = -1;
  return FirstInt({"SELECT id FROM main.tTimeCast WHERE voiceid=? AND time=?;", {SqlU32(voiceid), SqlText(time)}}, id)
             ? id
             : -1;
}

// COUNT(*) returns a row even for an empty table, so the number itself must be tested.
bool VoiceCastStore::SysSetExists() {
  int count = 0;
  return FirstInt({"SELECT COUNT(*) FROM main.tSysSet;"}, count) && count != 0;
}

bool VoiceCastStore::WriteCast(const SqlStatement& statement) { return m_db.ExecInTransaction({statement}) != 0; }

}  // namespace merix
