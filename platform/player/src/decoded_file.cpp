/*
 * Reads a whole sound file as floats, brings it to two channels, resamples it when its rate
 * differs from the device's, and converts it to 16-bit samples. Channels are settled first, so the
 * resampler always works on stereo. A failed open or resampling returns its reason as text instead
 * of samples.
 */
#include "decoded_file.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <memory>

namespace zplay {
namespace {

struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// Mono is doubled; of more channels the first two are kept.
std::vector<float> ToDeviceChannels(const std::vector<float>& in, int channels) {
  const size_t frames = in.size() / channels;
  std::vector<float> out(frames * kDeviceChannels);
  for (size_t f = 0; f < frames; ++f) {
    out[f * 2] = in[f * channels];
    out[f * 2 + 1] = in[f * channels + (channels > 1 ? 1 : 0)];
  }
  return out;
}

}  // namespace

std::variant<Samples, std::string> DecodeFile(const char* path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path, SFM_READ, &info));
  // With no handle to ask, a null argument fetches the error of the failed open.
  if (!file) return std::string(sf_strerror(nullptr));
  std::vector<float> raw(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t frames = sf_readf_float(file.get(), raw.data(), info.frames);
  // A read may deliver fewer frames than the header announces; trimming keeps the unread zeros
  // from being played.
  raw.resize(static_cast<size_t>(frames) * info.channels);
  std::vector<float> stereo = ToDeviceChannels(raw, info.channels);

  if (info.samplerate != kDeviceRate && !stereo.empty()) {
    const double ratio = static_cast<double>(kDeviceRate) / info.samplerate;
    // The 16 extra frames are headroom: 1000 frames at 22050 Hz have ratio 2 and get 2016 frames,
    // or 4032 floats. The buffer is later cut to what was generated.
    std::vector<float> resampled(static_cast<size_t>(std::ceil(frames * ratio) + 16) * kDeviceChannels);
    SRC_DATA data{};
    data.data_in = stereo.data();
    data.input_frames = static_cast<long>(frames);
    data.data_out = resampled.data();
    data.output_frames = static_cast<long>(resampled.size() / kDeviceChannels);
    data.src_ratio = ratio;
    const int error = src_simple(&data, SRC_SINC_FASTEST, kDeviceChannels);
    if (error != 0) return std::string(src_strerror(error));
    resampled.resize(static_cast<size_t>(data.output_frames_gen) * kDeviceChannels);
    stereo.swap(resampled);
  }
  Samples out(stereo.size());
  src_float_to_short_array(stereo.data(), out.data(), static_cast<int>(out.size()));
  return out;
}

}  // namespace zplay
