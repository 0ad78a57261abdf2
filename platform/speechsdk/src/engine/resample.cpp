#include "resample.h"

#include <samplerate.h>

#include <cmath>

namespace msc {

std::optional<Pcm> Resample(const Pcm& in, int rate) {
  if (in.rate == rate || in.samples.empty()) return Pcm{in.samples, rate};
  const double ratio = static_cast<double>(rate) / in.rate;
  std::vector<float> source(in.samples.size());
  src_short_to_float_array(in.samples.data(), source.data(), static_cast<int>(source.size()));
  std::vector<float> target(static_cast<size_t>(std::ceil(source.size() * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = source.data();
  data.input_frames = static_cast<long>(source.size());
  data.data_out = target.data();
  data.output_frames = static_cast<long>(target.size());
  data.src_ratio = ratio;
  if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0) return std::nullopt;
  Pcm out;
  out.rate = rate;
  out.samples.resize(static_cast<size_t>(data.output_frames_gen));
  src_float_to_short_array(target.data(), out.samples.data(), static_cast<int>(out.samples.size()));
  return out;
}

}  // namespace msc
