// The library's plain exports over one process-wide player.
#include <memory>

#include "../common/host_folder.h"
#include "player.h"

namespace {

std::unique_ptr<CPlayer> g_player;

}  // namespace

extern "C" {

bool ZVR_Player_Init() {
  // Ends the old player before the log path changes; assigning alone would construct the new
  // player while the old one still lived.
  g_player.reset();
  g_wavelaneLog.SetLogPath(HostProgramFolder() + "/log/Wavelane.log");
  g_player = std::make_unique<CPlayer>(&CreateZPlay);
  return true;
}

// False means no player or a null item; true says only that the item was passed on.
bool ZVR_Player_PutWaveFile(const WaveItem* item) {
  if (!g_player || item == nullptr) return false;
  g_player->PutWaveFile(*item);
  return true;
}

// Without a player the callback is dropped, not kept for a later Init, and the result is still
// true.
bool ZVR_Player_RegsterMsgCallBack(void* callback) {
  if (g_player) g_player->SetMsgCallback(callback);
  return true;
}

bool ZVR_Player_Realease() {
  g_player.reset();
  return true;
}

bool ZVR_Player_CurStop() {
  if (g_player) g_player->CurStop();
  return true;
}

bool ZVR_Player_SetVolume(int volume) {
  if (g_player) g_player->SetVolume(volume);
  return true;
}

}  // extern "C"
