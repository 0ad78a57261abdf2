#include <server/voice/voice_json.h>

#include <server/json/json_body.h>

#include <net/package.h>
#include <net/text_conv.h>
#include <win/clock.h>

namespace merix {

namespace {

constexpr size_t kSettingsTextLimit = 126;

int voiceTypeOf(const MonitorOptions& settings) {
  return settings.sounds.voicetype.find(L"普通话-小宁") != std::wstring::npos ? 2 : 1;
}

}  // namespace

Json::Value ReadJsonRequest(package& request) {
  std::string text(PACKAGE_BUFFER_SIZE, '\0');
  const DWORD n = request.ReadStr65535(text.data());
  text.resize(n);
  return ParseJsonBody(text);
}

std::wstring RequestText(const Json::Value& body, const char* key, size_t limit) {
  std::wstring text;
  AnsiToWide(JsonText(body, key).c_str(), text);
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string Ansi(const std::wstring& text) {
  std::string out;
  WideToAnsi(text.c_str(), out);
  return out;
}

DWORD NowSeconds() { return static_cast<DWORD>(ClockNowSeconds()); }

std::string BuildCallAdminJson(const std::string& host, const std::string& txt, DWORD now) {
  Json::Value body;
  body["host_name"] = host;
  body["txt"] = txt;
  body["create_time"] = static_cast<int>(now);
  return WriteJsonBody(body);
}

std::string BuildChatMsgJson(const std::string& ip, const std::string& host, DWORD now, const std::string& txt) {
  Json::Value body;
  body["msg_ip"] = ip;
  body["msg_host"] = host;
  body["msg_time"] = static_cast<int>(now);
  body["msg_txt"] = txt;
  return WriteJsonBody(body);
}

std::string BuildCallAdminVoiceJson(const MonitorOptions& settings, const std::string& host, const std::string& txt) {
  Json::Value body;
  body["voice_pre"] = Ansi(settings.sounds.nomalcastpre);
  body["voice_bg"] = Ansi(settings.sounds.timecastbg);
  body["voice_type"] = voiceTypeOf(settings);
  body["voice_volume"] = settings.volume;
  body["voice_host"] = host;
  body["voice_txt"] = txt;
  body["voice_gigital"] = false;
  body["voice_area"] = settings.area;
  return WriteJsonBody(body);
}

std::string BuildCastVoiceJson(const MonitorOptions& settings, const tagTimeCastInfo& entry) {
  Json::Value body;
  body["voice_pre"] = Ansi(settings.sounds.nomalcastpre);
  body["voice_bg"] = Ansi(settings.sounds.timecastbg);
  body["voice_type"] = voiceTypeOf(settings);
  body["voice_volume"] = settings.volume;
  body["voice_id"] = entry.voiceid;
  body["voice_time"] = entry.modifytime;
  body["voice_theme"] = Ansi(entry.theme);
  body["voice_content"] = Ansi(entry.content);
  body["voice_sys"] = entry.issystem != 0;
  return WriteJsonBody(body);
}

std::string BuildSettingsJson(const MonitorOptions& settings) {
  Json::Value body;
  body["nomalcastpre"] = Ansi(settings.sounds.nomalcastpre);
  body["timecastbg"] = Ansi(settings.sounds.timecastbg);
  body["txtcastpre"] = Ansi(settings.sounds.txtcastpre);
  body["voicetype"] = Ansi(settings.sounds.voicetype);
  body["arrowtalk"] = settings.arrowtalk;
  body["needcastip"] = settings.needcastip;
  body["callinterval"] = settings.callinterval;
  body["calladmintip"] = settings.calladmintip;
  body["evasiontip"] = settings.evasiontip;
  body["volume"] = settings.volume;
  body["area"] = settings.area;
  body["starttimecast"] = settings.starttimecast;
  return WriteJsonBody(body);
}

std::string BuildClientSetJson(const MonitorOptions& settings) {
  Json::Value body;
  body["arrowtalk"] = settings.arrowtalk;
  body["timeinterval"] = settings.callinterval;
  return WriteJsonBody(body);
}

SysSetRow ParseSettingsJson(const Json::Value& body) {
  SysSetRow row;
  row.sounds.nomalcastpre = RequestText(body, "nomalcastpre", kSettingsTextLimit);
  row.sounds.timecastbg = RequestText(body, "timecastbg", kSettingsTextLimit);
  row.sounds.txtcastpre = RequestText(body, "txtcastpre", kSettingsTextLimit);
  row.sounds.voicetype = RequestText(body, "voicetype", kSettingsTextLimit);
  row.arrowtalk = JsonBool(body, "arrowtalk");
  row.needcastip = JsonBool(body, "needcastip");
  row.callinterval = JsonInt(body, "callinterval");
  row.calladmintip = JsonBool(body, "calladmintip");
  row.evasiontip = JsonBool(body, "evasiontip");
  row.volume = JsonInt(body, "volume");
  row.area = JsonBool(body, "area");
  row.starttimecast = JsonBool(body, "starttimecast");
  return row;
}

std::vector<BYTE> BuildTextPackage(DWORD command, DWORD sequence, const DWORD* leadingU32, const std::string& text) {
  std::vector<BYTE> bytes(PACKAGE_HEADER_SIZE + 4 + 4 + text.size() + 1);
  package pkg;
  pkg.Init(bytes.data(), static_cast<DWORD>(bytes.size()), command, sequence);
  if (leadingU32) pkg.WriteU32(*leadingU32);
  pkg.WriteStrN(text.data(), static_cast<DWORD>(text.size()));
  bytes.resize(pkg.Length());
  return bytes;
}

}  // namespace merix
