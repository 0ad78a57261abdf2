/*
 * Converts between packages and JSON for the voice code: request bodies are parsed, and outgoing
 * bodies are built from settings and cast entries. BuildTextPackage wraps such a text in a package
 * ready to send.
 */
#include <server/voice/voice_json.h>

#include <net/json/json_body.h>
#include <net/package.h>
#include <net/text_conv.h>
#include <win/clock.h>

namespace merix {

Json::Value ReadJsonRequest(package& request) {
  // The buffer is filled in place and then cut to the length read, so the parser does not see the
  // padding zeros.
  std::string text(PACKAGE_BUFFER_SIZE, '\0');
  const DWORD n = request.ReadStr65535(text.data());
  text.resize(n);
  return ParseJsonBody(text);
}

DWORD NowSeconds() { return static_cast<DWORD>(ClockNowSeconds()); }

std::string BuildCallAdminJson(const std::string& host, const std::string& txt, DWORD now) {
  Json::Value body;
  body["host_name"] = host;
  body["txt"] = txt;
  body["create_time"] = static_cast<int>(now);
  return WriteJsonBody(body);
}

std::string BuildCastVoiceJson(const MonitorOptions& settings, const tagTimeCastInfo& entry) {
  Json::Value body;
  body["voice_pre"] = Ansi(settings.sounds.nomalcastpre);
  body["voice_bg"] = Ansi(settings.sounds.timecastbg);
  body["voice_type"] = VoiceTypeRule(settings.sounds);
  body["voice_volume"] = settings.volume;
  body["voice_id"] = entry.voiceid;
  // Carries the entry's modifytime, not a time of day to play it.
  body["voice_time"] = entry.modifytime;
  body["voice_theme"] = Ansi(entry.theme);
  body["voice_content"] = Ansi(entry.content);
  body["voice_sys"] = entry.issystem != 0;
  return WriteJsonBody(body);
}

std::string BuildClientSetJson(const MonitorOptions& settings) {
  Json::Value body;
  body["arrowtalk"] = settings.arrowtalk;
  body["timeinterval"] = settings.callinterval;
  return WriteJsonBody(body);
}

std::vector<BYTE> BuildTextPackage(DWORD command, DWORD sequence, const DWORD* leadingU32, const std::string& text) {
  // Room for the optional number is reserved even if it is absent; a 10-byte text reserves 19
  // bytes after the header. The final resize trims what was not written.
  std::vector<BYTE> bytes(PACKAGE_HEADER_SIZE + 4 + 4 + text.size() + 1);
  package pkg;
  pkg.Init(bytes.data(), static_cast<DWORD>(bytes.size()), command, sequence);
  if (leadingU32) pkg.WriteU32(*leadingU32);
  pkg.WriteStrN(text.data(), static_cast<DWORD>(text.size()));
  bytes.resize(pkg.Length());
  return bytes;
}

}  // namespace merix
