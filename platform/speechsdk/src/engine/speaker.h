// espeak-ng behind one process-wide lock: it keeps global state.
#ifndef SPEECHSDK_SPEAKER_H
#define SPEECHSDK_SPEAKER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "voice_settings.h"

namespace msc {

struct Pcm {
  std::vector<int16_t> samples;  // mono
  int rate = 0;
};

// Nothing when espeak-ng cannot start or lacks the voice.
std::optional<Pcm> Speak(const std::string& utf8_text, const VoiceSettings& settings);

}  // namespace msc

#endif
