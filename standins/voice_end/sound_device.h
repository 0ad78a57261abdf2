// Where the voice end's sound goes: the machine's sound device when SDL finds one, else SDL's
// dummy driver, which takes the sound and plays nothing.
#pragma once

#include <string>

// Chooses the driver before the player starts (a driver the user named in SDL_AUDIODRIVER stays)
// and says which in one line.
std::string ChooseSoundDriver();
