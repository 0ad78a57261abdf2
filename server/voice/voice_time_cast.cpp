#include <server/voice/voice_sev.h>

#include <server/voice/voice_commands.h>
#include <server/voice/voice_json.h>

#include <merix/log.h>
#include <merix/text.h>
#include <win/clock.h>
#include <win/unicode.h>

#include <cwchar>

namespace merix {

namespace {

constexpr size_t kThemeLimit = 48;
constexpr size_t kTextLimit = 510;

std::wstring cut(const char* utf8, size_t limit) {
  std::wstring text = Utf8ToWide(utf8);
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

std::wstring FormatHourMinute(const SYSTEMTIME& time) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%02d:%02d", time.wHour, time.wMinute);
  return text;
}

bool CVoiceSev::LoadTimeCast() {
  CppSQLite3Query query;
  if (!m_db.execSqlEx({"SELECT tTimeCast.id,tCast.voiceid, theme, content, issystem,modifytime,time FROM main.tCast "
                       "INNER JOIN main.tTimeCast ON tCast.voiceid=tTimeCast.voiceid;"},
                      query)) {
    AfxLogWrite(AfxGetProgramLog(), L"LoadTimeCast fail!");
    return false;
  }
  try {
    if (query.numFields() != 7 || query.eof()) return false;
    for (; !query.eof(); query.nextRow()) {
      auto entry = std::make_shared<tagTimeCastInfo>();
      entry->id = query.getIntField(0);
      entry->voiceid = query.getIntField(1);
      entry->issystem = query.getIntField(4);
      entry->modifytime = query.getIntField(5);
      entry->theme = cut(query.fieldValue(2), kThemeLimit);
      entry->content = cut(query.fieldValue(3), kTextLimit);
      entry->time = cut(query.fieldValue(6), kTextLimit);
      PutTimeCast(entry);
    }
    return true;
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::LoadTimeCast db catch error:%s", Utf8ToWide(e.errorMessage()).c_str());
    return false;
  }
}

void CVoiceSev::PutTimeCast(const std::shared_ptr<tagTimeCastInfo>& entry) {
  AutoLock lock(m_timeCastLock);
  m_timeCasts[entry->id] = entry;
}

void CVoiceSev::EraseTimeCast(int id) {
  AutoLock lock(m_timeCastLock);
  m_timeCasts.erase(id);
}

void CVoiceSev::EraseTimeCastsOfVoice(int voiceid) {
  AutoLock lock(m_timeCastLock);
  std::erase_if(m_timeCasts, [voiceid](const auto& item) { return item.second->voiceid == voiceid; });
}

void CVoiceSev::CheckTimeCasts() {
  if (!CopySettings().starttimecast) return;
  AutoLock lock(m_timeCastLock);
  SYSTEMTIME local;
  GetLocalTime(&local);
  const std::wstring nowText = FormatHourMinute(local);
  // The minute is remembered with its day, so that each time fires every day.
  wchar_t minuteKey[40];
  std::swprintf(minuteKey, 40, L"%04d-%02d-%02d %ls", local.wYear, local.wMonth, local.wDay, nowText.c_str());
  if (m_lastFiredMinute == minuteKey) return;
  for (const auto& [id, entry] : m_timeCasts) {
    if (entry->time.find(nowText) == std::wstring::npos) continue;
    if (m_lastFiredMinute == minuteKey && static_cast<DWORD>(entry->voiceid) == m_lastFiredVoiceId) continue;
    FireTimeCast(id);
    m_lastFiredMinute = minuteKey;
    m_lastFiredVoiceId = static_cast<DWORD>(entry->voiceid);
    AfxLogWrite(AfxGetProgramLog(), L"定时广播产生：voiceid=%u,time=%s", static_cast<unsigned>(entry->voiceid),
                nowText.c_str());
  }
}

void CVoiceSev::FireTimeCast(int id) {
  AutoLock lock(m_timeCastLock);
  const auto it = m_timeCasts.find(id);
  if (it == m_timeCasts.end()) return;
  const std::string json = BuildCastVoiceJson(CopySettings(), *it->second);
  if (!json.empty()) PushToVoiceEnd(json, CMD_PLAY_TIMECAST);
}

bool CVoiceSev::PushToVoiceEnd(const std::string& json, DWORD command) {
  const std::vector<BYTE> job = BuildTextPackage(command, 0, nullptr, json);
  wchar_t dotted[20];
  AfxIpToText(GetVoiceEndIp(), dotted, 20);
  std::unique_ptr<BYTE[]> reply;
  DWORD replyLength = 0;
  AutoLock link(m_voiceEndLink.Lock());
  if (!m_voiceEndLink.IsOpen() && m_voiceEndLink.ConnectServer(dotted, m_voiceEndPort) != 0) return false;
  if (!m_voiceEndLink.ExeCmd2(static_cast<DWORD>(job.size()), job.data(), reply, replyLength)) return false;
  return package(reply.get(), replyLength).IsStatusOk();
}

}  // namespace merix
