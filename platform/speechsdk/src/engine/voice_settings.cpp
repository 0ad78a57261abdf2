/*
 * Maps the SDK's vcn, vol and spd values to espeak-ng's voice name, volume and words per minute.
 * An absent key takes its default and other keys are ignored, but one value that cannot be read
 * refuses the whole set.
 */
#include "voice_settings.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <charconv>

namespace msc {
namespace {

// The SDK's scales run 0..100 with 50 as normal.
constexpr int kSdkNormal = 50;
constexpr int kSdkMax = 100;

std::optional<int> SdkLevel(const ParamList& params, const char* key) {
  const auto it = params.find(key);
  if (it == params.end() || it->second == "default") return kSdkNormal;
  int value = 0;
  const auto& text = it->second;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Characters after the number refuse it, so "5x" is not read as 5. A number too large for int is
  // refused too, while 250 is clamped to 100.
  if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::clamp(value, 0, kSdkMax);
}

std::optional<std::string> VoiceFor(const ParamList& params) {
  const auto it = params.find("vcn");
  if (it == params.end() || it->second == "xiaoyan") return std::string("cmn+f3");
  if (it->second == "xiaoyu") return std::string("cmn+m3");
  return std::nullopt;
}

}  // namespace

std::optional<VoiceSettings> VoiceSettingsFrom(const ParamList& params) {
  const auto voice = VoiceFor(params);
  const auto volume = SdkLevel(params, "vol");
  const auto speed = SdkLevel(params, "spd");
  if (!voice || !volume || !speed) return std::nullopt;
  // Speed 50 is espeak's normal rate; 0 and 100 reach its limits.
  const int rate =
      *speed <= kSdkNormal
          ? espeakRATE_MINIMUM + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * *speed / kSdkNormal
          : espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * (*speed - kSdkNormal) / kSdkNormal;
  // Speed 25 gives 80 + 95 * 25 / 50 = 127, the fraction dropped; volume 50 becomes 100.
  return VoiceSettings{*voice, *volume * 2, rate};
}

}  // namespace msc
