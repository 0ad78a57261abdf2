/*
 * Keeps the current settings in memory together with a JSON text prebuilt for the seats, both
 * guarded by m_lock. They arrive from the database row through LoadSysSet or from a console
 * through doSaveSysSet, and both paths end in UpdateSysSet, which replaces settings and text
 * together. Readers get copies or the ready text, so a seat's query costs neither a database read
 * nor a JSON build.
 */
#include <server/voice/voice_settings_store.h>

#include <server/db/extrapp_db.h>
#include <server/voice/voice_json.h>
#include <server/voice/voice_limits.h>

#include <merix/log.h>
#include <net/json/json_body.h>
#include <net/package.h>
#include <net/protocol/call_interval.h>

#include "voice_sql.h"

namespace merix {

namespace {

// Counted in UTF-16 units after conversion, not in UTF-8 bytes.
constexpr size_t kStoredTextLimit = 255;

}  // namespace

VoiceSettingsStore::VoiceSettingsStore(ExtrappDb& db) : m_db(db) {
  // Until the stored row is applied every flag and number reads 0, as the seats' reply shows.
  AutoLock lock(m_lock);
  m_settings.callinterval = 0;
  m_settings.volume = 0;
  m_settings.area = false;
  // Built here too, so that doQueryClientSet has a valid text to send before anything is loaded.
  m_clientSetJson = BuildClientSetJson(m_settings);
}

// Returns false and leaves the settings as they were when the query fails, the table is empty, the
// column count differs or a read throws. Only the first row is used.
bool VoiceSettingsStore::LoadSysSet() {
  CppSQLite3Query query;
  if (!m_db.execSqlEx({"SELECT nomalcastpre,timecastbg,txtcastpre,voicetype,arrowtalk, needcastip,callinterval, "
                       "calladmintip,evasiontip,volume, area,starttimecast FROM main.tSysSet;"},
                      query))
    return false;
  try {
    if (query.eof() || query.numFields() != 12) return false;
    MonitorOptions row;
    // The fields are read by position: a change to the column order in the SELECT must be repeated
    // in the indexes here.
    row.sounds = {StoredText(query.fieldValue(0), kStoredTextLimit), StoredText(query.fieldValue(1), kStoredTextLimit),
                  StoredText(query.fieldValue(2), kStoredTextLimit), StoredText(query.fieldValue(3), kStoredTextLimit)};
    // A flag is on for any stored number but 0.
    row.arrowtalk = query.getIntField(4) != 0;
    row.needcastip = query.getIntField(5) != 0;
    row.callinterval = query.getIntField(6);
    row.calladmintip = query.getIntField(7) != 0;
    row.evasiontip = query.getIntField(8) != 0;
    row.volume = query.getIntField(9);
    row.area = query.getIntField(10) != 0;
    row.starttimecast = query.getIntField(11) != 0;
    // The statement is finished before UpdateSysSet takes the settings lock.
    query.finalize();
    UpdateSysSet(row, false);
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

// With save false the values only go into memory, as for a row that has just been read. With save
// true they are stored as well, and the result tells whether that worked; the new values are in
// force in memory either way.
bool VoiceSettingsStore::UpdateSysSet(const MonitorOptions& settings, bool save) {
  AutoLock lock(m_lock);
  m_settings = settings;
  m_clientSetJson = BuildClientSetJson(m_settings);
  m_loaded = 1;
  if (!save) return true;
  // Runs under m_lock, so two saves reach the database in the same order as they reached memory. A
  // result of 0 counts as failure.
  if (m_db.ExecInTransaction({SysSetReplaceStatement(settings)}) == 0) {
    AfxLogWrite(AfxGetProgramLog(), L"系统配置更新失败");
    return false;
  }
  return true;
}

MonitorOptions VoiceSettingsStore::CopySettings() {
  AutoLock lock(m_lock);
  return m_settings;
}

DWORD VoiceSettingsStore::SeatCallInterval() {
  AutoLock lock(m_lock);
  return static_cast<DWORD>(EffectiveCallInterval(m_settings.callinterval));
}

void VoiceSettingsStore::doSaveSysSet(package& request, package& reply) {
  MonitorOptions settings;
  try {
    settings = ParseSettingsJson(ReadJsonRequest(request));
  } catch (...) {
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::doSaveSysSet catch(...)");
    // A request that cannot be parsed changes nothing and leaves the reply as it was.
    return;
  }
  // The console learns when the settings could not be stored.
  if (!UpdateSysSet(settings, true)) reply.SetError(L"系统配置更新失败");
}

void VoiceSettingsStore::doQuerySysSet(package& reply) {
  bool loaded;
  MonitorOptions settings;
  {
    // Flag and settings are copied under one lock so that they belong together; the JSON is built
    // after it is released.
    AutoLock lock(m_lock);
    loaded = m_loaded != 0;
    settings = m_settings;
  }
  std::string json;
  if (loaded) BuildSettingsJson(settings, json);
  // Covers both settings never loaded and a builder that gave no text. The console then reads a
  // lone 0, otherwise a 1 followed by the text.
  if (json.empty()) {
    reply.WriteU32(0);
    return;
  }
  reply.WriteU32(1);
  reply.WriteStrN(json.data(), static_cast<DWORD>(json.size()));
}

void VoiceSettingsStore::doQueryClientSet(package& reply) {
  AutoLock lock(m_lock);
  reply.WriteStrN(m_clientSetJson.data(), static_cast<DWORD>(m_clientSetJson.size()));
}

}  // namespace merix
