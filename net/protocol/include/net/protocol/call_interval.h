// The seats' call interval as both ends read the stored setting: the seat waits it between two
// calls, the voice service holds back a seat address's calls within it.
#pragma once

// Seconds; a value below one second or above an hour (which would keep the call button off for
// good) stands for the default of 30.
inline int EffectiveCallInterval(int stored) {
  constexpr int kDefault = 30, kLongest = 3600;
  return stored < 1 || stored > kLongest ? kDefault : stored;
}
