// The player over SDL2 audio. Its device opens with the first file and stays
// open until Release, so one player makes one continuous output stream.
#include <SDL2/SDL.h>
#include <zplay/zplay.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <variant>

#include "decoded_file.h"
#include "sdl_audio.h"

namespace zplay {
namespace {

constexpr int kFullVolume = 100;

constexpr Uint16 kDeviceBufferFrames = 1024;

// OpenFile fills the samples, Play raises a flag, and the audio thread consumes them through Feed.
// Callers take m_api first and then either SDL's process-wide lock or the device lock; the audio
// thread never takes m_api.
class SdlPlayer final : public ZPlay {
 public:
  int OpenFile(const char* path, int) override {
    std::lock_guard<std::mutex> hold(m_api);
    if (path == nullptr || *path == '\0') return Fail("no file name");
    if (!DeviceReady()) return 0;
    // Decoding happens outside the device lock, so the callback is not held up meanwhile. If it
    // fails, the previous file's samples and position stay untouched.
    auto decoded = DecodeFile(path);
    if (auto* reason = std::get_if<std::string>(&decoded)) return Fail(*reason);
    SDL_LockAudioDevice(m_device);
    m_samples = std::move(std::get<Samples>(decoded));
    m_position = 0;
    m_playing = false;
    SDL_UnlockAudioDevice(m_device);
    return 1;
  }

  const char* GetError() override {
    std::lock_guard<std::mutex> hold(m_api);
    // The pointer refers to m_error's own storage, so a later failure can invalidate it.
    return m_error.c_str();
  }

  int Play() override {
    // The position is left as it is; Stop, Close and OpenFile are what set it back to zero.
    return WithDevice([this] { m_playing = !m_samples.empty(); });
  }

  int Stop() override {
    return WithDevice([this] {
      m_playing = false;
      m_position = 0;
    });
  }

  int Close() override {
    return WithDevice([this] {
      m_playing = false;
      m_position = 0;
      // Swapping with an empty temporary gives the memory back, which clear() need not do.
      Samples().swap(m_samples);
    });
  }

  void GetStatus(TStreamStatus* status) override {
    // Running out of samples does not reset m_playing, so the position decides whether the file
    // has ended.
    WithDevice([&] { status->fPlay = m_playing && m_position < m_samples.size(); });
  }

  void GetPosition(TStreamTime* time) override {
    // The position counts single samples: 17640 of them are 8820 frames, and 8820 * 1000 / 44100
    // gives 200 ms.
    WithDevice([&] { time->ms = static_cast<unsigned int>(m_position / kDeviceChannels * 1000 / kDeviceRate); });
  }

  int SetPlayerVolume(int left, int right) override {
    return WithDevice([&] {
      m_left = std::clamp(left, 0, kFullVolume);
      m_right = std::clamp(right, 0, kFullVolume);
    });
  }

  void Release() override {
    {
      // This inner scope releases m_api before the object that contains it is deleted. Closing the
      // device also ends the callbacks that use this object.
      SdlThreadStateCleanup cleanup;
      std::lock_guard<std::mutex> hold(m_api);
      std::lock_guard<std::mutex> audio(SdlAudioLock());
      if (m_device != 0) SDL_CloseAudioDevice(m_device);
      if (m_sdl_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    delete this;
  }

 private:
  // Runs change under the device's lock; without a device there is nothing
  // to change but the volume.
  template <class Change>
  int WithDevice(Change change) {
    std::lock_guard<std::mutex> hold(m_api);
    if (m_device != 0) SDL_LockAudioDevice(m_device);
    change();
    if (m_device != 0) SDL_UnlockAudioDevice(m_device);
    return 1;
  }

  int Fail(const std::string& reason) {
    m_error = reason;
    return 0;
  }

  bool DeviceReady() {
    if (m_device != 0) return true;
    SdlThreadStateCleanup cleanup;
    std::lock_guard<std::mutex> audio(SdlAudioLock());
    QuietAlsaErrors quiet;  // what failed is in the error text
    // The flag survives a failed open, so a retry does not start the subsystem again and Release
    // balances it with one quit.
    if (!m_sdl_started) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(SDL_GetError());
      m_sdl_started = true;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = kDeviceBufferFrames;
    want.callback = &SdlPlayer::Feed;
    want.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (m_device == 0) return Fail(SDL_GetError());
    // SDL opens devices paused. Feed runs from now on and delivers silence until Play is called.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
  }

  // Audio thread, under the device's lock.
  static void Feed(void* self, Uint8* stream, int len) {
    // The length is in bytes, and each sample takes two.
    static_cast<SdlPlayer*>(self)->Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
  }

  void Fill(int16_t* out, size_t count) {
    size_t i = 0;
    for (; m_playing && i < count && m_position < m_samples.size(); ++i, ++m_position) {
      // Samples are interleaved, so even positions are left and odd ones right. A sample of 8000
      // at volume 50 becomes 8000 * 50 / 100 = 4000.
      const int volume = m_position % kDeviceChannels == 0 ? m_left : m_right;
      out[i] = static_cast<int16_t>(m_samples[m_position] * volume / kFullVolume);
    }
    // SDL does not clear the buffer beforehand, so whatever the loop left unfilled must be
    // silenced here.
    std::fill(out + i, out + count, 0);
  }

  std::mutex m_api;  // one caller at a time; the audio thread uses the device lock
  std::string m_error;
  bool m_sdl_started = false;
  SDL_AudioDeviceID m_device = 0;
  Samples m_samples;
  size_t m_position = 0;  // next sample to play
  bool m_playing = false;
  int m_left = kFullVolume;
  int m_right = kFullVolume;
};

}  // namespace
}  // namespace zplay

extern "C" zplay::ZPlay* CreateZPlay() { return new zplay::SdlPlayer(); }
