// A sound file decoded whole and converted to the device's rate and channels.
#ifndef ZPLAY_DECODED_FILE_H
#define ZPLAY_DECODED_FILE_H

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zplay {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

using Samples = std::vector<int16_t>;  // interleaved, device rate and channels

// The samples, or the reason the file cannot be played.
std::variant<Samples, std::string> DecodeFile(const char* path);

}  // namespace zplay

#endif
