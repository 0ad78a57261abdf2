/*
 * Fills one Json::Value object per message and has WriteJsonBody turn it into text, which replaces
 * whatever the caller's out held. Caller texts go in as the bytes they are, while the wide sound
 * names pass through Ansi first, so a body ends up in one encoding. VoiceJob supplies the common
 * part of three jobs; the text and timed broadcasts carry other members and build their own. The
 * order of assignments has no effect on the output, since the writer emits keys sorted.
 */
#include <net/protocol/command_builders.h>

#include <net/json/json_body.h>
#include <net/text_conv.h>

namespace {

// The members every voice job to the voice end shares.
Json::Value VoiceJob(const MonitorOptions& options) {
  const CastSoundSet& sounds = options.sounds;
  Json::Value body(Json::objectValue);
  body["voice_area"] = options.area;
  body["voice_bg"] = Ansi(sounds.timecastbg);
  // The key's spelling is part of the message and the tests compare it byte for byte; the value is
  // constant.
  body["voice_gigital"] = false;
  body["voice_pre"] = Ansi(sounds.nomalcastpre);
  body["voice_type"] = VoiceTypeRule(sounds);
  body["voice_volume"] = options.volume;
  return body;
}

}  // namespace

// The sounds are assigned differently from VoiceJob: nomalcastpre goes out as voice_bg and
// txtcastpre as voice_pre, so the two must not be merged.
void BuildTextVoiceJson(const std::string& fileName, const MonitorOptions& options, int id, const std::string& text,
                        std::string& out) {
  const CastSoundSet& sounds = options.sounds;
  Json::Value body(Json::objectValue);
  body["id"] = id;
  body["sys_type"] = 0;
  body["voice_bg"] = Ansi(sounds.nomalcastpre);
  body["voice_filename"] = fileName;
  body["voice_pre"] = Ansi(sounds.txtcastpre);
  body["voice_txt"] = text;
  body["voice_type"] = VoiceTypeRule(sounds);
  body["voice_volume"] = options.volume;
  out = WriteJsonBody(body);
}

// The seat number is a text and stays quoted in the body: "12", not 12. Being of the same type as
// host, it can be swapped with it without a compile error.
void BuildCallVoiceJson(const std::string& seatNumber, const std::string& host, const MonitorOptions& options,
                        const std::string& text, std::string& out) {
  Json::Value body = VoiceJob(options);
  body["voice_host"] = host;
  body["voice_hostnum"] = seatNumber;
  body["voice_txt"] = text;
  out = WriteJsonBody(body);
}

// The host list travels as a single text, for example "1|2", and may be empty. The play flag is
// sent in either state, so false is an explicit value and not a missing key.
void BuildNullHostCastJson(const std::string& hostList, const MonitorOptions& options, bool play, std::string& out) {
  Json::Value body = VoiceJob(options);
  body["bPlay"] = play;
  body["voice_host"] = hostList;
  out = WriteJsonBody(body);
}

// Here voice_time is a number such as 600, whereas the two time cast builders send text under the
// same key.
void BuildCastVoiceJson(const std::string& content, const MonitorOptions& options, int voiceId, int timeValue,
                        const std::string& theme, bool system, std::string& out) {
  const CastSoundSet& sounds = options.sounds;
  Json::Value body(Json::objectValue);
  body["voice_bg"] = Ansi(sounds.timecastbg);
  body["voice_content"] = content;
  body["voice_id"] = voiceId;
  body["voice_pre"] = Ansi(sounds.nomalcastpre);
  body["voice_sys"] = system;
  body["voice_theme"] = theme;
  body["voice_time"] = timeValue;
  // System broadcasts use type 1 whatever voice is set; with a voice that VoiceTypeRule maps to 2,
  // only user broadcasts get 2.
  body["voice_type"] = system ? 1 : VoiceTypeRule(sounds);
  body["voice_volume"] = options.volume;
  out = WriteJsonBody(body);
}

// Text comes before host here, the reverse of BuildCallVoiceJson.
void BuildCallAdminVoiceJson(const std::string& text, const MonitorOptions& options, const std::string& host,
                             std::string& out) {
  Json::Value body = VoiceJob(options);
  body["voice_host"] = host;
  body["voice_txt"] = text;
  out = WriteJsonBody(body);
}

// The address is sent as the text the caller supplies, such as "16885952", but the time as a
// number.
void BuildChatMsgJson(const std::string& host, const std::string& ipText, int timeSeconds, const std::string& text,
                      std::string& out) {
  Json::Value body(Json::objectValue);
  body["msg_host"] = host;
  body["msg_ip"] = ipText;
  body["msg_time"] = timeSeconds;
  body["msg_txt"] = text;
  out = WriteJsonBody(body);
}

void BuildThemeJson(int voiceId, const std::string& theme, const std::string& content, bool system, std::string& out) {
  Json::Value body(Json::objectValue);
  body["voice_content"] = content;
  body["voice_id"] = voiceId;
  body["voice_sys"] = system;
  body["voice_theme"] = theme;
  out = WriteJsonBody(body);
}

// Several times share one text, for example "08:00|09:00"; it is not split into an array.
void BuildTimeCastJson(int voiceId, const std::string& timeList, bool system, std::string& out) {
  Json::Value body(Json::objectValue);
  body["voice_id"] = voiceId;
  body["voice_sys"] = system;
  body["voice_time"] = timeList;
  out = WriteJsonBody(body);
}

// Two different numbers: id goes out as "id", voiceId as "voice_id". Both are int, so a swap would
// compile.
void BuildTimeCastEditJson(int id, const std::string& timeText, int voiceId, bool system, std::string& out) {
  Json::Value body(Json::objectValue);
  body["id"] = id;
  body["voice_id"] = voiceId;
  body["voice_sys"] = system;
  body["voice_time"] = timeText;
  out = WriteJsonBody(body);
}

void BuildThemeIdJson(int voiceId, const std::string& theme, std::string& out) {
  Json::Value body(Json::objectValue);
  body["voice_id"] = voiceId;
  body["voice_theme"] = theme;
  out = WriteJsonBody(body);
}

void BuildIdJson(int id, std::string& out) {
  Json::Value body(Json::objectValue);
  body["id"] = id;
  out = WriteJsonBody(body);
}

// Negative numbers pass unchanged: -1 gives {"voice_id":-1}.
void BuildVoiceIdJson(int voiceId, std::string& out) {
  Json::Value body(Json::objectValue);
  body["voice_id"] = voiceId;
  out = WriteJsonBody(body);
}
