/* An item put just as the last one ends must still play: two short items a
   pass, the second put at a delay that sweeps across the end of the first.
   Each has a looping second file, whose stop widens the moment of ending.
   An item left in the queue never plays: the wait for it is long, so that a
   run slowed by a checker on a busy machine is not taken for one. */
#include "wavelane_api.h"

enum { kPasses = 200, kSweepMs = 120, kTimeoutMs = 30000 };

int main(int argc, char** argv) {
  WavelaneApi api;
  const char *home, *log;
  char first[512], second[512], loop[512], raw[512];
  WaveItem a, b;
  int pass;
  if (argc < 2) c_check_fatal("usage: wavelane_race_test <libwavelane.so>");
  home = wavelane_test_home("wavelane_race", raw, sizeof raw);
  snprintf(first, sizeof first, "%s/first.wav", home);
  snprintf(second, sizeof second, "%s/second.wav", home);
  write_level_wav(first, 1000, 20);
  snprintf(loop, sizeof loop, "%s/loop.wav", home);
  write_level_wav(second, 2000, 20);
  write_level_wav(loop, 500, 30);
  a = wave_item(2, first, loop);
  b = wave_item(2, second, loop);
  api = wavelane_load(argv[1]);
  log = c_log_path(home, "Wavelane");
  CHECK(api.Init());

  for (pass = 0; pass < kPasses; ++pass) {
    CHECK(api.PutWaveFile(&a));
    usleep((useconds_t)((pass * 7) % kSweepMs) * 1000);
    CHECK(api.PutWaveFile(&b));
    if (!wait_for_log(log, "play over", 2 * (pass + 1), kTimeoutMs)) {
      fprintf(stderr, "pass %d: an item was left in the queue\n", pass);
      ++c_check_failures;
      break;
    }
  }
  CHECK(api.Realease());
  c_remove_tree(home);
  return c_check_result();
}
