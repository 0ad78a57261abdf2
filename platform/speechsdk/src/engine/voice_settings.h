// What a session's parameters ask of the voice.
#ifndef SPEECHSDK_VOICE_SETTINGS_H
#define SPEECHSDK_VOICE_SETTINGS_H

#include <optional>
#include <string>

#include "param_list.h"

namespace msc {

struct VoiceSettings {
  std::string voice;  // espeak-ng voice name with variant
  int volume;         // espeak-ng volume, 100 = normal
  int rate;           // words per minute
};

// Nothing when a value is not understood.
std::optional<VoiceSettings> VoiceSettingsFrom(const ParamList& params);

}  // namespace msc

#endif
