/*
 * A driver already named in the environment stays; otherwise the device is tried, and on failure
 * the dummy is set for SDL to read afterwards.
 */
#include "sound_device.h"

#include <zplay/sound_device.h>

#include <cstdlib>

std::string ChooseSoundDriver() {
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (named != nullptr && *named != '\0')
    return std::string("sound through SDL's driver \"") + named + "\" (SDL_AUDIODRIVER)";
  if (zplay::SoundDeviceOpens()) return "sound through this machine's sound device";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return "no sound device found: SDL's dummy driver takes the sound, nothing is heard";
}
