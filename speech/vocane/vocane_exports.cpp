// The library's plain exports over one process-wide engine. The caller calls
// them from one thread at a time.
#include <cstring>
#include <memory>
#include <new>

#include "../common/host_folder.h"
#include "vocane_audio.h"

namespace {

std::unique_ptr<CVocaneAudio> g_engine;

bool Given(const char* text) { return text != nullptr && *text != '\0'; }

}  // namespace

extern "C" {

bool ZVR_TextToSpeed(const char* text, const char* dest_file, int mode) {
  if (!g_engine) {
    g_vocaneLog.Info("VocaneAudio is NULL");
    return false;
  }
  if (!Given(text)) {
    g_vocaneLog.Info("ptext invalid");
    return false;
  }
  if (!Given(dest_file)) {
    g_vocaneLog.Info("pdesfilename invalid");
    return false;
  }
  if (mode == 2) return g_engine->RunMode(text, dest_file, 0) || g_engine->RunMode(text, dest_file, 1);
  return g_engine->RunMode(text, dest_file, mode);
}

void ZVR_Release() {
  if (!g_engine) return;
  g_engine->EndSdkUse();
  g_engine.reset();
}

bool ZVR_Init() {
  g_engine.reset();
  const std::string folder = HostProgramFolder();
  g_engine.reset(new (std::nothrow) CVocaneAudio(LoadVocaneSettings(folder)));
  g_vocaneLog.SetLogPath(folder + "/log/Vocane.log");
  if (!g_engine) {
    g_vocaneLog.Info("new VocaneAudio failed");
    return false;
  }
  return g_engine->LoadLibraries();
}

bool ZVR_SetSoundType(int type) {
  if (!g_engine) return false;
  g_engine->SetSoundType(type);
  return true;
}

bool ZVR_SetVolume(int volume) {
  if (!g_engine) return false;
  g_engine->SetVolume(volume);
  return true;
}

// text: a zero-filled buffer of at least 17 bytes; the text comes without a
// terminating zero.
void ZVR_GetLastError(int* code, char* text) {
  if (!g_engine || code == nullptr || text == nullptr) return;
  const auto last = g_engine->LastError();
  if (!last) return;
  *code = last->first;
  std::memcpy(text, last->second.data(), last->second.size());
}

}  // extern "C"
