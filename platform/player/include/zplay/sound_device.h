// Whether this machine has a sound device to play on, asked before any player starts.
#ifndef ZPLAY_SOUND_DEVICE_H
#define ZPLAY_SOUND_DEVICE_H

namespace zplay {

// True when SDL opens an output device with the driver it would choose for a player
// (SDL_AUDIODRIVER, when set, names it). The sound libraries' own error lines stay quiet.
bool SoundDeviceOpens();

}  // namespace zplay

#endif
