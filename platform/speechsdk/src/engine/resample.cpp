#include "resample.h"

#include <soxr.h>

#include <algorithm>
#include <memory>

namespace msc {
namespace {

// Fed in blocks, the resampler keeps its buffers small; given the whole text at once, it would
// copy it into a buffer grown to its size.
constexpr size_t kBlockSamples = 8192;

struct SoxrDelete {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

}  // namespace

std::optional<std::vector<int16_t>> Resample(std::span<const int16_t> in, int from, int to) {
  if (from <= 0 || to <= 0) return std::nullopt;
  if (from == to || in.empty()) return std::vector<int16_t>(in.begin(), in.end());
  // No dither: the same text gives the same audio.
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One channel: a thread pool would only add its start.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  const std::unique_ptr<soxr, SoxrDelete> resampler(soxr_create(from, to, 1, &error, &io, &quality, &runtime));
  if (error != nullptr) return std::nullopt;

  std::vector<int16_t> out((static_cast<uint64_t>(in.size()) * to + from - 1) / from);
  size_t taken = 0;
  size_t made = 0;
  while (made < out.size()) {
    // An empty block after the last tells the resampler to flush its delay line.
    const size_t block = std::min(kBlockSamples, in.size() - taken);
    size_t used = 0;
    size_t got = 0;
    if (soxr_process(resampler.get(), block > 0 ? in.data() + taken : nullptr, block, &used, out.data() + made,
                     out.size() - made, &got) != nullptr) {
      return std::nullopt;
    }
    taken += used;
    made += got;
    if (block == 0 && got == 0) break;
  }
  out.resize(made);
  return out;
}

}  // namespace msc
