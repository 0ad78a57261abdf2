// Rate conversion of mono 16-bit audio.
#ifndef SPEECHSDK_RESAMPLE_H
#define SPEECHSDK_RESAMPLE_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace msc {

// The audio at the new rate in one pass: ceil(n * to / from) samples, the filter's delay taken
// out. Nothing when the rates are not positive or the conversion fails.
std::optional<std::vector<int16_t>> Resample(std::span<const int16_t> in, int from, int to);

}  // namespace msc

#endif
