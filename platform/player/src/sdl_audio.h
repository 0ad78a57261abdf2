// SDL's audio subsystem as the players share it.
#ifndef ZPLAY_SDL_AUDIO_H
#define ZPLAY_SDL_AUDIO_H

#include <mutex>

namespace zplay {

// SDL keeps per-thread state (its error text) that it never frees for threads it did not start;
// the callers' threads are not its own.
struct SdlThreadStateCleanup {
  SdlThreadStateCleanup() = default;
  SdlThreadStateCleanup(const SdlThreadStateCleanup&) = delete;
  SdlThreadStateCleanup& operator=(const SdlThreadStateCleanup&) = delete;
  ~SdlThreadStateCleanup();
};

// SDL's audio subsystem is process-wide: players on different threads must not start, open,
// close or quit it at the same time.
std::mutex& SdlAudioLock();

// While SDL looks for a device, ALSA writes a line to stderr for every configuration step that
// finds no sound card ("ALSA lib ... Unknown PCM default"). The player tells what failed through
// its own error text, so those lines are kept quiet for the scope's life. SDL loads ALSA at run
// time; so does this, and nothing happens where it is not installed.
class QuietAlsaErrors {
 public:
  QuietAlsaErrors();
  ~QuietAlsaErrors();
  QuietAlsaErrors(const QuietAlsaErrors&) = delete;
  QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;

 private:
  using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
  using SetErrorHandler = int (*)(ErrorHandler);

  void* m_library = nullptr;
  SetErrorHandler m_setErrorHandler = nullptr;
};

}  // namespace zplay

#endif
