#include <server/voice/voice_sev.h>

#include <server/voice/voice_json.h>

#include <merix/log.h>
#include <win/unicode.h>

#include "voice_sql.h"

namespace merix {

namespace {

constexpr size_t kStoredTextLimit = 255;

std::wstring storedText(const CppSQLite3Query& query, int field) {
  std::wstring text = Utf8ToWide(query.fieldValue(field));
  if (text.size() > kStoredTextLimit) text.resize(kStoredTextLimit);
  return text;
}

}  // namespace

bool CVoiceSev::LoadSysSet() {
  AutoLock lock(m_settingsLock);
  CppSQLite3Query query;
  if (!m_db.execSqlEx({"SELECT nomalcastpre,timecastbg,txtcastpre,voicetype,arrowtalk, needcastip,callinterval, "
                       "calladmintip,evasiontip,volume, area,starttimecast FROM main.tSysSet;"},
                      query))
    return false;
  try {
    if (query.eof() || query.numFields() != 12) return false;
    SysSetRow row;
    row.sounds = {storedText(query, 0), storedText(query, 1), storedText(query, 2), storedText(query, 3)};
    int* const values[] = {&row.arrowtalk,  &row.needcastip, &row.callinterval, &row.calladmintip,
                           &row.evasiontip, &row.volume,     &row.area,         &row.starttimecast};
    for (int i = 0; i < 8; ++i) *values[i] = query.getIntField(4 + i);
    query.finalize();
    UpdateSysSet(row, false);
    return true;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

bool CVoiceSev::UpdateSysSet(const SysSetRow& row, bool save) {
  AutoLock lock(m_settingsLock);
  m_settings.sounds = row.sounds;
  m_settings.needcastip = row.needcastip != 0;
  m_settings.arrowtalk = row.arrowtalk != 0;
  m_settings.evasiontip = row.evasiontip != 0;
  m_settings.calladmintip = row.calladmintip != 0;
  m_settings.area = row.area != 0;
  m_settings.starttimecast = row.starttimecast != 0;
  m_settings.callinterval = row.callinterval;
  m_settings.volume = row.volume;
  m_settingsLoaded = 1;
  if (!save) return true;
  if (m_db.ExecInTransaction({SysSetReplaceStatement(row)}) == 0) {
    AfxLogWrite(AfxGetProgramLog(), L"系统配置更新失败");
    return false;
  }
  return true;
}

MonitorOptions CVoiceSev::CopySettings() {
  AutoLock lock(m_settingsLock);
  return m_settings;
}

void CVoiceSev::doSaveSysSet(INetModule*, SOCKET, package& request, package& reply) {
  SysSetRow row;
  try {
    row = ParseSettingsJson(ReadJsonRequest(request));
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::doSaveSysSet catch(...)");
    return;
  }
  // The console learns when the settings could not be stored.
  if (!UpdateSysSet(row, true)) reply.SetError(L"系统配置更新失败");
}

void CVoiceSev::doQuerySysSet(INetModule*, SOCKET, package&, package& reply) {
  bool loaded;
  MonitorOptions settings;
  {
    AutoLock lock(m_settingsLock);
    loaded = m_settingsLoaded != 0;
    settings = m_settings;
  }
  const std::string json = loaded ? BuildSettingsJson(settings) : std::string();
  if (json.empty()) {
    reply.WriteU32(0);
    return;
  }
  reply.WriteU32(1);
  reply.WriteStrN(json.data(), static_cast<DWORD>(json.size()));
}

void CVoiceSev::doQueryClientSet(INetModule*, SOCKET, package&, package& reply) {
  const std::string json = BuildClientSetJson(CopySettings());
  reply.WriteStrN(json.data(), static_cast<DWORD>(json.size()));
}

}  // namespace merix
