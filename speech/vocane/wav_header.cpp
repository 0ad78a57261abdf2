/*
 * Builds the WAV header byte by byte in little-endian order, independent of the machine's own byte
 * order. Synthesize uses the same encoding to fill in the sizes later.
 */
#include <cstring>

#include "wav_header.h"

namespace {

constexpr uint32_t kSampleRate = 16000;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
// 1 * 16 / 8 = 2 bytes for one sample.
constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;

void Put(char* at, const char* tag) { std::memcpy(at, tag, 4); }

void Put16(char* at, uint16_t value) {
  at[0] = static_cast<char>(value & 0xff);
  at[1] = static_cast<char>(value >> 8);
}

// Lowest byte first: 32036 (0x7D24) becomes 24 7D 00 00.
void Put32(char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::array<char, 4> LittleEndian32(uint32_t value) {
  std::array<char, 4> bytes{};
  Put32(bytes.data(), value);
  return bytes;
}

std::array<char, kWavHeaderBytes> WavHeader(uint32_t audio_bytes) {
  std::array<char, kWavHeaderBytes> h{};
  Put(&h[0], "RIFF");
  // The 44 header bytes less the 8 of the tag and this field.
  Put32(&h[kRiffSizeOffset], audio_bytes + 36);
  Put(&h[8], "WAVE");
  Put(&h[12], "fmt ");
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], kChannels);
  Put32(&h[24], kSampleRate);
  // 16000 * 2 = 32000 bytes a second.
  Put32(&h[28], kSampleRate * kBlockAlign);
  Put16(&h[32], kBlockAlign);
  Put16(&h[34], kBitsPerSample);
  Put(&h[36], "data");
  Put32(&h[kDataSizeOffset], audio_bytes);
  return h;
}
