/* The playback library's exports, loaded by name, and the wave files and log
   the tests play with. */
#ifndef SPEECH_WAVELANE_API_H
#define SPEECH_WAVELANE_API_H

#include <stdbool.h>
#include <stdint.h>
#include <unistd.h>

#include "c_check.h"

#pragma pack(push, 1)
typedef struct {
  int32_t reserved;
  int32_t TextLevel;
  char mainFile[256];
  char secondFile[256];
  int32_t volume;
} WaveItem;
#pragma pack(pop)

typedef struct {
  bool (*Init)(void);
  bool (*PutWaveFile)(const WaveItem* item);
  bool (*RegsterMsgCallBack)(void* callback);
  bool (*Realease)(void);
  bool (*CurStop)(void);
  bool (*SetVolume)(int volume);
} WavelaneApi;

static inline WavelaneApi wavelane_load(const char* path) {
  void* lib = c_open_library(path);
  WavelaneApi api;
  *(void**)&api.Init = c_symbol(lib, "ZVR_Player_Init");
  *(void**)&api.PutWaveFile = c_symbol(lib, "ZVR_Player_PutWaveFile");
  *(void**)&api.RegsterMsgCallBack = c_symbol(lib, "ZVR_Player_RegsterMsgCallBack");
  *(void**)&api.Realease = c_symbol(lib, "ZVR_Player_Realease");
  *(void**)&api.CurStop = c_symbol(lib, "ZVR_Player_CurStop");
  *(void**)&api.SetVolume = c_symbol(lib, "ZVR_Player_SetVolume");
  return api;
}

/* A fresh host folder; SDL's disk driver writes what plays to
   <home>/output.raw, returned in raw. */
static inline const char* wavelane_test_home(const char* prefix, char* raw, size_t raw_size) {
  const char* home = c_temp_home(prefix);
  snprintf(raw, raw_size, "%s/output.raw", home);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw, 1);
  return home;
}

/* A 16 kHz mono file holding one constant sample value, so that the audio
   output tells which file played. */
static inline void write_level_wav(const char* path, int16_t level, int milliseconds) {
  unsigned frames = 16u * (unsigned)milliseconds, bytes = frames * 2, i;
  unsigned char header[44] = {'R', 'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                              't', ' ',  16,  0,   0, 0, 1,  0, 1,   0,   0x80, 0x3e, 0,   0,
                              0,   0x7d, 0,   0,   2, 0, 16, 0, 'd', 'a', 't',  'a'};
  FILE* f = fopen(path, "wb");
  if (!f) c_check_fatal(path);
  for (i = 0; i < 4; ++i) {
    header[4 + i] = (unsigned char)((bytes + 36) >> (8 * i));
    header[40 + i] = (unsigned char)(bytes >> (8 * i));
  }
  fwrite(header, 1, sizeof header, f);
  for (i = 0; i < frames; ++i) {
    fputc(level & 0xff, f);
    fputc((level >> 8) & 0xff, f);
  }
  fclose(f);
}

static inline WaveItem wave_item(int level, const char* main_file, const char* second_file) {
  WaveItem item;
  memset(&item, 0, sizeof item);
  item.TextLevel = level;
  snprintf(item.mainFile, sizeof item.mainFile, "%s", main_file);
  snprintf(item.secondFile, sizeof item.secondFile, "%s", second_file ? second_file : "");
  item.volume = 100;
  return item;
}

/* Waits, bounded, until the log holds needle at least count times. */
static inline bool wait_for_log(const char* log, const char* needle, int count, int timeout_ms) {
  int waited;
  for (waited = 0; waited < timeout_ms; waited += 5) {
    if (c_count_in_file(log, needle) >= count) return true;
    usleep(5000);
  }
  return c_count_in_file(log, needle) >= count;
}

#endif
