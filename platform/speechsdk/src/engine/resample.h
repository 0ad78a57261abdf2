// Rate conversion of mono 16-bit audio.
#ifndef SPEECHSDK_RESAMPLE_H
#define SPEECHSDK_RESAMPLE_H

#include <optional>

#include "speaker.h"

namespace msc {

std::optional<Pcm> Resample(const Pcm& in, int rate);

}  // namespace msc

#endif
