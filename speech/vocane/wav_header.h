// The 44-byte header of the 16 kHz, 16-bit mono PCM files the engine writes.
#ifndef SPEECH_WAV_HEADER_H
#define SPEECH_WAV_HEADER_H

#include <array>
#include <cstdint>
#include <ios>

constexpr size_t kWavHeaderBytes = 44;
constexpr std::streamoff kRiffSizeOffset = 4;
constexpr std::streamoff kDataSizeOffset = 40;

std::array<char, kWavHeaderBytes> WavHeader(uint32_t audio_bytes);
// A size field as it stands in the file.
std::array<char, 4> LittleEndian32(uint32_t value);

#endif
