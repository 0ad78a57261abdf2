#include "speaker.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

#include "resample.h"

namespace msc {
namespace {

// Up to a minute of espeak-ng's audio stays allocated between texts.
constexpr size_t kKeptSeconds = 60;

// All guarded by g_espeak_lock.
std::mutex g_espeak_lock;
int g_rate = 0;       // espeak-ng's output rate once started
std::string g_voice;  // the voice espeak-ng speaks with; selecting it reads its files again
// espeak-ng's audio of the text being spoken, kept between texts so that it is not grown anew.
std::vector<int16_t> g_native;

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

std::optional<std::vector<int16_t>> Speak(const std::string& utf8_text, const VoiceSettings& settings, int rate) {
  std::lock_guard<std::mutex> hold(g_espeak_lock);
  if (!Started()) return std::nullopt;
  if (settings.voice != g_voice) {
    g_voice.clear();
    if (espeak_SetVoiceByName(settings.voice.c_str()) != EE_OK) return std::nullopt;
    g_voice = settings.voice;
  }
  espeak_SetParameter(espeakVOLUME, settings.volume, 0);
  espeak_SetParameter(espeakRATE, settings.rate, 0);
  g_native.clear();
  const bool spoken = espeak_Synth(utf8_text.c_str(), utf8_text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                   nullptr, &g_native) == EE_OK;
  auto audio = spoken ? Resample(g_native, g_rate, rate) : std::nullopt;
  if (g_native.capacity() > kKeptSeconds * g_rate) std::vector<int16_t>().swap(g_native);
  return audio;
}

}  // namespace msc
