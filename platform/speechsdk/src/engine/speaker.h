// espeak-ng behind one process-wide lock: it keeps global state.
#ifndef SPEECHSDK_SPEAKER_H
#define SPEECHSDK_SPEAKER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "voice_settings.h"

namespace msc {

// The text spoken as mono 16-bit audio at the given rate. Nothing when espeak-ng cannot start,
// lacks the voice or the audio cannot be converted.
std::optional<std::vector<int16_t>> Speak(const std::string& utf8_text, const VoiceSettings& settings, int rate);

}  // namespace msc

#endif
