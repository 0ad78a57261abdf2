/* Priority and order of the playback queue, seen in the log and in what SDL's
   disk driver wrote: each file holds its own constant sample value. */
#include "wavelane_api.h"

typedef struct {
  const char* name;
  int16_t level;
  int milliseconds;
  char path[512];
} Sound;

static Sound sounds[] = {
    {"broadcast_a", 1000, 1500, ""}, {"call_c", 2000, 300, ""}, {"call_d", 3000, 300, ""},
    {"activity_b", 4000, 500, ""},   {"call_e", 5000, 300, ""}, {"broadcast_f", 6000, 300, ""},
    {"call_g_idle", 7000, 200, ""},
};
enum { A, C, D, B, E, F, G, SOUNDS };

static const char* begin_line(int sound) {
  static char line[600];
  snprintf(line, sizeof line, "fn:%s play begin", sounds[sound].path);
  return line;
}

static const char* over_line(int sound) {
  static char line[600];
  snprintf(line, sizeof line, "fn:%s play over", sounds[sound].path);
  return line;
}

/* Which sound a sample belongs to; -1 for silence or a transition. */
static int sound_of(int16_t sample) {
  int i;
  for (i = 0; i < SOUNDS; ++i)
    if (abs(sample - sounds[i].level) <= 60) return i;
  return -1;
}

/* The sounds in the order the output holds them, each run counted once. */
static int played_order(const char* raw_path, int* order, int max, long* samples_of_a) {
  long size = 0, i, run = 0;
  int count = 0, current = -1;
  const int16_t* samples = (const int16_t*)c_read_file(raw_path, &size);
  *samples_of_a = 0;
  if (!samples) return 0;
  for (i = 0; i < size / 2; ++i) {
    const int sound = sound_of(samples[i]);
    if (sound == A) ++*samples_of_a;
    run = sound == current ? run + 1 : 1;
    current = sound;
    /* 20 ms of stereo output make a run. */
    if (sound >= 0 && run == 1764 && (count == 0 || order[count - 1] != sound) && count < max) order[count++] = sound;
  }
  free((void*)samples);
  return count;
}

int main(int argc, char** argv) {
  WavelaneApi api;
  const char* home;
  const char* log;
  char raw[512];
  char* text;
  int i, order[16], count;
  long samples_of_a;
  WaveItem item;
  if (argc < 2) c_check_fatal("usage: wavelane_order_test <libwavelane.so>");
  home = wavelane_test_home("wavelane_order", raw, sizeof raw);
  for (i = 0; i < SOUNDS; ++i) {
    snprintf(sounds[i].path, sizeof sounds[i].path, "%s/%s.wav", home, sounds[i].name);
    write_level_wav(sounds[i].path, sounds[i].level, sounds[i].milliseconds);
  }
  api = wavelane_load(argv[1]);
  log = c_log_path(home, "Wavelane");

  item = wave_item(3, sounds[A].path, NULL);
  CHECK(!api.PutWaveFile(&item)); /* no player yet */
  CHECK(api.CurStop());
  CHECK(api.SetVolume(30));
  CHECK(api.Init());
  CHECK(api.RegsterMsgCallBack(NULL));

  CHECK(api.PutWaveFile(&item));
  CHECK(wait_for_log(log, begin_line(A), 1, 5000));
  usleep(150 * 1000); /* A is heard for a while */
  item = wave_item(2, sounds[C].path, NULL);
  CHECK(api.PutWaveFile(&item));
  item = wave_item(2, sounds[D].path, NULL); /* goes before C, the first of its level */
  CHECK(api.PutWaveFile(&item));
  item = wave_item(1, sounds[B].path, NULL); /* stops A, waits behind D and C */
  CHECK(api.PutWaveFile(&item));
  CHECK(wait_for_log(log, begin_line(B), 1, 5000));
  item = wave_item(2, sounds[E].path, NULL); /* dropped while an activity voice plays */
  CHECK(api.PutWaveFile(&item));
  item = wave_item(3, sounds[F].path, NULL);
  CHECK(api.PutWaveFile(&item));
  CHECK(wait_for_log(log, over_line(B), 1, 5000));
  usleep(100 * 1000);
  item = wave_item(2, sounds[G].path, NULL); /* idle again: plays at once */
  CHECK(api.PutWaveFile(&item));
  CHECK(wait_for_log(log, over_line(G), 1, 5000));
  CHECK(api.Realease());
  CHECK(api.Realease());

  text = c_read_file(log, NULL);
  CHECK(text != NULL);
  if (text) {
    const int expected[] = {A, D, C, B, G};
    const char* last = text;
    for (i = 0; i < 5; ++i) {
      const char* at = strstr(text, begin_line(expected[i]));
      if (!at || at < last) fprintf(stderr, "%s did not begin in its turn\n", sounds[expected[i]].name);
      CHECK(at && at >= last);
      if (at) last = at;
    }
    CHECK(strstr(text, begin_line(E)) == NULL);
    CHECK(strstr(text, begin_line(F)) == NULL);
    free(text);
  }
  CHECK_INT(c_count_in_file(log, c_gbk("活动语音：正在播放的优先级为3,停止正在播放的语音")), 1);
  CHECK_INT(c_count_in_file(log, c_gbk("呼叫语音|播报语音:正在播放的语音的优先级为1，丢弃")), 2);
  CHECK_INT(c_count_in_file(log, "--------------------------------------"), 1);

  count = played_order(raw, order, 16, &samples_of_a);
  CHECK_INT(count, 5);
  if (count != 5)
    for (i = 0; i < count; ++i) fprintf(stderr, "played %s\n", sounds[order[i]].name);
  if (count == 5) {
    CHECK_INT(order[0], A);
    CHECK_INT(order[1], D);
    CHECK_INT(order[2], C);
    CHECK_INT(order[3], B);
    CHECK_INT(order[4], G);
  }
  CHECK(samples_of_a < 44100L * 2); /* cut short well before its 1.5 s */
  c_remove_tree(home);
  return c_check_result();
}
