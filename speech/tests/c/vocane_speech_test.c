/* Real speech: the SDK libraries in the current folder speak Mandarin. */
#include "vocane_api.h"

static const char* kCall = "三号机呼叫网管";

/* Mean absolute sample value of a file's audio. */
static long speak(const VocaneApi* api, const char* dest, int type, int mode, char** audio, long* audio_bytes) {
  /* The caller owns the buffer handed out through audio and frees it; when the file cannot be
     read, audio and audio_bytes stay as they were. */
  long size = 0, sum = 0, i;
  unsigned char* data;
  CHECK(api->SetSoundType(type));
  CHECK(api->TextToSpeed(c_gbk(kCall), dest, mode));
  data = (unsigned char*)c_read_file(dest, &size);
  CHECK(data != NULL);
  if (!data) return 0;
  *audio_bytes = check_wav_file(data, size);
  CHECK(*audio_bytes > 16000); /* more than half a second */
  /* Samples start behind the 44-byte header. The cast to short restores the sign, so 0xFFFF counts
     as 1 and not as 65535. */
  for (i = 44; i + 1 < size; i += 2) sum += labs((long)(short)c_le16(data + i));
  *audio = (char*)data;
  /* Two bytes make a sample; the test for zero avoids a division by zero when there is no audio. */
  return *audio_bytes ? sum / (*audio_bytes / 2) : 0;
}

int main(int argc, char** argv) {
  VocaneApi api;
  const char* home;
  char dest_a[512], dest_b[512];
  char *audio_a = NULL, *audio_b = NULL;
  long bytes_a = 0, bytes_b = 0;
  if (argc < 2) c_check_fatal("usage: vocane_speech_test <libvocane.so>");
  home = c_temp_home("vocane_speech");
  api = vocane_load(argv[1]);
  snprintf(dest_a, sizeof dest_a, "%s/out/yan.wav", home);
  snprintf(dest_b, sizeof dest_b, "%s/out/yu.wav", home);

  CHECK(api.Init());
  CHECK(api.SetVolume(50));
  CHECK(speak(&api, dest_a, 0, 0, &audio_a, &bytes_a) > 200); /* not silence */
  CHECK(speak(&api, dest_b, 1, 1, &audio_b, &bytes_b) > 200);
  /* Different lengths already prove different speech. The memcmp runs only when they are equal, so
     bytes_a fits both buffers. */
  CHECK(audio_a && audio_b && (bytes_a != bytes_b || memcmp(audio_a + 44, audio_b + 44, (size_t)bytes_a) != 0));
  CHECK_INT(c_count_in_file(c_log_path(home, "Vocane"), "QTTSAudioGet finish"), 2);
  free(audio_a);
  free(audio_b);
  api.Release();
  c_remove_tree(home);
  return c_check_result();
}
