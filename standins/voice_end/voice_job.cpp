/*
 * Turns the bytes of one package into a job to speak. ReadVoiceJob checks the length, reads the
 * text, converts it to UTF-8 and parses it, then Words picks the fields by command and
 * CutCharacters bounds the result. A short package, a failed read or conversion, or a field of the
 * wrong type gives no job.
 */
#include "voice_job.h"

#include <net/json/json_body.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <speechsdk/gbk_text.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// An unlisted command gives an empty text, which ReadVoiceJob then refuses.
std::string Words(DWORD command, const Json::Value& body) {
  switch (command) {
    case CMD_PLAY_NOMALCAST:
    case CMD_PLAY_TIMECAST:
      return JsonText(body, "voice_content");
    case CMD_TEXT_VOICE:
    case CMD_CALL_ANNOUNCE:
      return JsonText(body, "voice_txt");
    case CMD_CALLADMIN_VOICE:
      return JsonText(body, "voice_host") + JsonText(body, "voice_txt");
    case CMD_NULLHOST_CAST: {
      const std::string seats = JsonText(body, "voice_host");
      return seats.empty() ? std::string() : "空闲机器：" + seats;
    }
    default:
      return {};
  }
}

}  // namespace

std::string CutCharacters(const std::string& text, size_t most) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes are 10xxxxxx and are not counted: with most = 1, "éa" is cut at
    // index 2, after both bytes of "é".
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && characters++ == most) return text.substr(0, i);
  }
  return text;
}

std::optional<VoiceJob> ReadVoiceJob(const std::vector<BYTE>& bytes) {
  if (bytes.size() < PACKAGE_HEADER_SIZE) return std::nullopt;
  std::vector<BYTE> copy = bytes;
  package reader(copy.data(), static_cast<DWORD>(copy.size()));
  if (reader.Length() != copy.size()) return std::nullopt;
  VoiceJob job;
  job.command = reader.Command();
  auto text = std::make_unique<char[]>(PACKAGE_BUFFER_SIZE);
  try {
    // This field comes before the text, so it must be read first.
    if (job.command == CMD_NULLHOST_CAST) reader.ReadU32();  // the time it was sent
    reader.ReadStr65535(text.get());
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
  const std::optional<std::string> json = gbk::ToUtf8(text.get());
  if (!json) return std::nullopt;
  job.json = *json;
  const Json::Value body = ParseJsonBody(job.json);
  try {
    // Returns before the check for empty words, since a stop has none.
    if (job.command == CMD_NULLHOST_CAST && !JsonBool(body, "bPlay")) {
      job.stop = true;
      return job;
    }
    job.call = job.command == CMD_CALL_ANNOUNCE || job.command == CMD_CALLADMIN_VOICE;
    if (body.isMember("voice_volume")) job.volume = std::clamp(JsonInt(body, "voice_volume"), 0, 100);
    job.words = CutCharacters(Words(job.command, body), kMostSpokenCharacters);
  } catch (const JsonTypeError&) {
    return std::nullopt;
  }
  if (job.words.empty()) return std::nullopt;
  return job;
}
