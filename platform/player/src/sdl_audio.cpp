/*
 * Provides the process-wide guards around SDL audio and a probe that opens and closes a device.
 * The probe's guards unwind in reverse: ALSA's handler is restored under the lock, then the lock
 * is released, and the thread's SDL state goes last.
 */
#include "sdl_audio.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <zplay/sound_device.h>

namespace zplay {
namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

SdlThreadStateCleanup::~SdlThreadStateCleanup() { SDL_TLSCleanup(); }

std::mutex& SdlAudioLock() {
  static std::mutex lock;
  return lock;
}

// Loading a library already in the process yields the same instance, so a handler set here also
// covers SDL's use of ALSA.
QuietAlsaErrors::QuietAlsaErrors() : m_library(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
  if (m_library == nullptr) return;
  m_setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(m_library, "snd_lib_error_set_handler"));
  if (m_setErrorHandler != nullptr) m_setErrorHandler(&IgnoreAlsaError);
}

// ALSA's own handler again: what goes wrong once a device plays is worth its line.
QuietAlsaErrors::~QuietAlsaErrors() {
  if (m_setErrorHandler != nullptr) m_setErrorHandler(nullptr);
  if (m_library != nullptr) dlclose(m_library);
}

bool SoundDeviceOpens() {
  SdlThreadStateCleanup cleanup;
  std::lock_guard<std::mutex> audio(SdlAudioLock());
  QuietAlsaErrors quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = 16000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  // A null name means the default device, and an id of 0 means failure.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device != 0;
}

}  // namespace zplay
