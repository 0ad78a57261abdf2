/*
 * Carries the voice settings between MonitorOptions and their JSON form and derives the voice type
 * from the voice name. BuildSettingsJson and ParseSettingsJson must use the same keys, so a new
 * field has to be added to both. Neither checks ranges: a stored callinterval of 0 passes through
 * as 0, and EffectiveCallInterval turns it into 30 where it is applied.
 */
#include <net/protocol/monitor_options.h>

#include <net/json/json_body.h>
#include <net/text_conv.h>

#include <utility>

namespace {

constexpr size_t kSettingsTextLimit = 126;

}  // namespace

// Inside the parentheses each name means the parameter, not the member it shadows.
CastSoundSet::CastSoundSet(std::wstring nomalcastpre, std::wstring timecastbg, std::wstring txtcastpre,
                           std::wstring voicetype)
    : nomalcastpre(std::move(nomalcastpre)),
      timecastbg(std::move(timecastbg)),
      txtcastpre(std::move(txtcastpre)),
      voicetype(std::move(voicetype)) {}

int VoiceTypeRule(const CastSoundSet& sounds) {
  // A match anywhere counts, so a name with words before or after it still gives 2; an empty name
  // gives 1.
  return sounds.voicetype.find(L"普通话-小宁") != std::wstring::npos ? 2 : 1;
}

void BuildSettingsJson(const MonitorOptions& options, std::string& out) {
  const CastSoundSet& sounds = options.sounds;
  Json::Value body(Json::objectValue);
  body["area"] = options.area;
  body["arrowtalk"] = options.arrowtalk;
  body["calladmintip"] = options.calladmintip;
  body["callinterval"] = options.callinterval;
  body["evasiontip"] = options.evasiontip;
  body["needcastip"] = options.needcastip;
  body["nomalcastpre"] = Ansi(sounds.nomalcastpre);
  body["starttimecast"] = options.starttimecast;
  body["timecastbg"] = Ansi(sounds.timecastbg);
  body["txtcastpre"] = Ansi(sounds.txtcastpre);
  body["voicetype"] = Ansi(sounds.voicetype);
  body["volume"] = options.volume;
  out = WriteJsonBody(body);
}

MonitorOptions ParseSettingsJson(const Json::Value& body) {
  // The defaults do not survive: every field is assigned below, so an empty body yields volume 0
  // and area false, not 50 and true.
  MonitorOptions options;
  // Follows the constructor's parameter order; four texts of one type would swap unnoticed.
  options.sounds = {
      RequestText(body, "nomalcastpre", kSettingsTextLimit), RequestText(body, "timecastbg", kSettingsTextLimit),
      RequestText(body, "txtcastpre", kSettingsTextLimit), RequestText(body, "voicetype", kSettingsTextLimit)};
  options.arrowtalk = JsonBool(body, "arrowtalk");
  options.needcastip = JsonBool(body, "needcastip");
  options.callinterval = JsonInt(body, "callinterval");
  options.calladmintip = JsonBool(body, "calladmintip");
  options.evasiontip = JsonBool(body, "evasiontip");
  options.volume = JsonInt(body, "volume");
  options.area = JsonBool(body, "area");
  options.starttimecast = JsonBool(body, "starttimecast");
  return options;
}
