// The queue item a caller hands to the player, laid out byte for byte as the
// caller passes it.
#ifndef SPEECH_WAVE_ITEM_H
#define SPEECH_WAVE_ITEM_H

#include <cstdint>

constexpr int kWavePathBytes = 256;

// Priority levels; other values follow no priority rule.
enum TextLevelValue { kActivityVoice = 1, kCallVoice = 2, kBroadcastVoice = 3 };

#pragma pack(push, 1)
struct WaveItem {
  int32_t reserved;  // copied with the item, not used
  int32_t TextLevel;
  char mainFile[kWavePathBytes];
  char secondFile[kWavePathBytes];  // may be empty
  int32_t volume;                   // of the main file, both channels
};
#pragma pack(pop)

static_assert(sizeof(WaveItem) == 524, "WaveItem is passed across the library boundary");

#endif
