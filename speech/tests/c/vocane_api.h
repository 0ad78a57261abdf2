/* The speech library's exports, loaded by name as an outside program does. */
#ifndef SPEECH_VOCANE_API_H
#define SPEECH_VOCANE_API_H

#include <stdbool.h>

#include "c_check.h"

typedef struct {
  bool (*TextToSpeed)(const char* text, const char* dest_file, int mode);
  void (*Release)(void);
  bool (*Init)(void);
  bool (*SetSoundType)(int type);
  bool (*SetVolume)(int volume);
  void (*GetLastError)(int* code, char* text);
} VocaneApi;

static inline VocaneApi vocane_load(const char* path) {
  void* lib = c_open_library(path);
  VocaneApi api;
  *(void**)&api.TextToSpeed = c_symbol(lib, "ZVR_TextToSpeed");
  *(void**)&api.Release = c_symbol(lib, "ZVR_Release");
  *(void**)&api.Init = c_symbol(lib, "ZVR_Init");
  *(void**)&api.SetSoundType = c_symbol(lib, "ZVR_SetSoundType");
  *(void**)&api.SetVolume = c_symbol(lib, "ZVR_SetVolume");
  *(void**)&api.GetLastError = c_symbol(lib, "ZVR_GetLastError");
  return api;
}

/* The last error as the caller sees it; code -12345 when nothing was written. */
typedef struct {
  int code;
  char text[17];
} LastError;

static inline LastError vocane_last_error(const VocaneApi* api) {
  LastError e;
  memset(&e, 0, sizeof e);
  e.code = -12345;
  api->GetLastError(&e.code, e.text);
  return e;
}

/* Checks the 44-byte header of a 16 kHz, 16-bit mono file against its size;
   returns the number of audio bytes. */
static inline unsigned check_wav_file(const unsigned char* data, long size) {
  unsigned audio;
  CHECK(size >= 44);
  if (size < 44) return 0;
  audio = c_le32(data + 40);
  CHECK(memcmp(data, "RIFF", 4) == 0);
  CHECK_INT(c_le32(data + 4), audio + 36);
  CHECK(memcmp(data + 8, "WAVEfmt ", 8) == 0);
  CHECK_INT(c_le32(data + 16), 16);
  CHECK_INT(c_le16(data + 20), 1);
  CHECK_INT(c_le16(data + 22), 1);
  CHECK_INT(c_le32(data + 24), 16000);
  CHECK_INT(c_le32(data + 28), 32000);
  CHECK_INT(c_le16(data + 32), 2);
  CHECK_INT(c_le16(data + 34), 16);
  CHECK(memcmp(data + 36, "data", 4) == 0);
  CHECK_INT(audio, size - 44);
  return audio;
}

#endif
