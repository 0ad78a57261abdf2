#include "sound_device.h"

#include <SDL.h>

#include <cstdlib>

namespace {

bool CanOpenSoundDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = 16000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device != 0;
}

}  // namespace

std::string ChooseSoundDriver() {
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (named != nullptr && *named != '\0')
    return std::string("sound through SDL's driver \"") + named + "\" (SDL_AUDIODRIVER)";
  if (CanOpenSoundDevice()) return "sound through this machine's sound device";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return "no sound device found: SDL's dummy driver takes the sound, nothing is heard";
}
