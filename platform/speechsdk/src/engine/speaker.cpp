#include "speaker.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace msc {
namespace {

std::mutex g_espeak_lock;
int g_rate = 0;  // espeak-ng's output rate once started

int Collect(short* wave, int count, espeak_EVENT* events) {
  auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
  if (wave != nullptr && out != nullptr) out->insert(out->end(), wave, wave + count);
  return 0;
}

bool Started() {
  if (g_rate > 0) return true;
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return false;
  espeak_SetSynthCallback(Collect);
  g_rate = rate;
  return true;
}

}  // namespace

std::optional<Pcm> Speak(const std::string& utf8_text, const VoiceSettings& settings) {
  std::lock_guard<std::mutex> hold(g_espeak_lock);
  if (!Started()) return std::nullopt;
  if (espeak_SetVoiceByName(settings.voice.c_str()) != EE_OK) return std::nullopt;
  espeak_SetParameter(espeakVOLUME, settings.volume, 0);
  espeak_SetParameter(espeakRATE, settings.rate, 0);
  Pcm pcm;
  pcm.rate = g_rate;
  if (espeak_Synth(utf8_text.c_str(), utf8_text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                   &pcm.samples) != EE_OK) {
    return std::nullopt;
  }
  return pcm;
}

}  // namespace msc
