/* The engine against the scripted SDK in the current folder: every failure
   branch, its error code and what it leaves on disk. */
#include <unistd.h>

#include "vocane_api.h"

/* Control functions of one fake library, looked up by name. Script sets the code a named SDK
   function is to fail with, Calls and LastText tell what the engine asked of it, and Reset clears
   both. Each library has its own struct because the two are scripted and counted apart. */
typedef struct {
  void (*Script)(const char* function, int code);
  int (*Calls)(const char* function);
  const char* (*LastText)(const char* function);
  void (*Reset)(void);
} FakeSdk;

static const char* kCallText = "三号机呼叫网管";

static VocaneApi api;
static FakeSdk fake_new, fake_old;
static const char* home;
/* The working folder at the start, where the SDK libraries are. exports_before_init leaves it and
   must come back, since load_fake is later given relative paths. */
static char here[512];

static FakeSdk load_fake(const char* path) {
  void* lib = c_open_library(path);
  FakeSdk sdk;
  *(void**)&sdk.Script = c_symbol(lib, "FakeMsc_Script");
  *(void**)&sdk.Calls = c_symbol(lib, "FakeMsc_Calls");
  *(void**)&sdk.LastText = c_symbol(lib, "FakeMsc_LastText");
  *(void**)&sdk.Reset = c_symbol(lib, "FakeMsc_Reset");
  return sdk;
}

/* Gives a test a clean start, so a script must be set after this call, not before it. The engine
   is replaced without a Release in between, and its type and volume do not carry over:
   what_the_sdk_is_given sees vol=77 on one engine and vol=10 on the next. */
static void fresh_engine(void) {
  fake_new.Reset();
  fake_old.Reset();
  CHECK(api.Init());
}

/* -1 when there is no plain file. */
static long file_size(const char* path) {
  struct stat st;
  /* A folder counts as no file. The dir.wav case needs this, because its destination exists as a
     folder. */
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (long)st.st_size : -1;
}

/* A written file: its header, and the fake's chunks (chunk n holds byte n). */
static void check_fake_audio(const char* path) {
  long size = 0;
  unsigned char* data = (unsigned char*)c_read_file(path, &size);
  unsigned audio;
  long i;
  CHECK(data != NULL);
  if (!data) return;
  audio = check_wav_file(data, size);
  /* A chunk is 1000 bytes, so audio bytes 0 to 999 must be 1, 1000 to 1999 must be 2 and 2000 to
     2999 must be 3. The first wrong byte ends the loop, which keeps it to one failure a file. */
  for (i = 0; i < (long)audio; ++i)
    if (data[44 + i] != 1 + i / 1000) {
      fprintf(stderr, "%s: audio byte %ld is %d\n", path, i, data[44 + i]);
      ++c_check_failures;
      break;
    }
  free(data);
}

/* Must run before any other Init, because it first checks the exports with no engine at all, then
   after a failed Init, then bad arguments after a good one. */
static void exports_before_init(void) {
  LastError e;
  CHECK(chdir(home) == 0); /* the log has no folder yet: lines land in the current one */
  CHECK(!api.TextToSpeed("text", "/tmp/a.wav", 0));
  api.Release();
  CHECK(!api.SetSoundType(1));
  CHECK(!api.SetVolume(5));
  e = vocane_last_error(&api);
  CHECK_INT(e.code, -12345);
  {
    char name[64];
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    strftime(name, sizeof name, "%Y-%m-%d.log", &local);
    /* Five exports were called without an engine by now, yet the message is expected once. */
    CHECK_INT(c_count_in_file(name, "VocaneAudio is NULL"), 1);
  }

  /* No SDK libraries in this folder. */
  CHECK(!api.Init());
  /* A failed Init still makes its error readable: the same call wrote nothing before it and now
     gives -7 with a GBK text. */
  e = vocane_last_error(&api);
  CHECK_INT(e.code, -7);
  CHECK(strcmp(e.text, c_gbk("加载msc.dll失败")) == 0);
  CHECK_INT(c_count_in_file(c_log_path(home, "Vocane"), "load libmsc_new.so fail"), 1);
  CHECK(chdir(here) == 0);

  CHECK(api.Init());
  e = vocane_last_error(&api); /* -99 has no text */
  CHECK_INT(e.code, -12345);
  CHECK(!api.TextToSpeed(NULL, "/tmp/a.wav", 0));
  CHECK(!api.TextToSpeed("", "/tmp/a.wav", 0));
  CHECK(!api.TextToSpeed("text", NULL, 0));
  CHECK(!api.TextToSpeed("text", "", 0));
  /* Two of each message: one for NULL and one for the empty string. */
  CHECK_INT(c_count_in_file(c_log_path(home, "Vocane"), "ptext invalid"), 2);
  CHECK_INT(c_count_in_file(c_log_path(home, "Vocane"), "pdesfilename invalid"), 2);
}

/* One row is one TextToSpeed call on a fresh engine, with the result, the last error and the file
   it must leave. */
typedef struct {
  const char* name;
  FakeSdk* sdk; /* scripted library, or NULL */
  const char* function;
  int code;
  int mode;
  const char* dest; /* below the case's folder; "=" prefix: taken as it is */
  int text_bytes;   /* 0: a short text */
  bool ok;
  int error;       /* -12345: nothing reported */
  long file_bytes; /* left at dest; -1: no file */
} Case;

/* Mode 0 uses the new SDK, mode 1 the older one, and mode 2 turns to the older one when the new
   one fails. A size of 3044 is the 44-byte header and three chunks of 1000; 1044 is a file cut off
   after one chunk, and 0 a file opened but never filled. The fallback row expects success together
   with error 10110, so a later success does not clear the error. */
static const Case kCases[] = {
    {"login fails", &fake_new, "MSPLogin", 10110, 0, "/a.wav", 0, false, 10110, -1},
    {"init fails", &fake_old, "QTTSInit", 11001, 1, "/a.wav", 0, false, 11001, -1},
    {"session begin fails", &fake_new, "QTTSSessionBegin", 10106, 0, "/a.wav", 0, false, 10106, 0},
    {"text put fails", &fake_new, "QTTSTextPut", 10602, 0, "/a.wav", 0, false, 10602, 0},
    {"audio get fails", &fake_old, "QTTSAudioGet", 10114, 1, "/a.wav", 0, false, 10114, 1044},
    {"session end fails", &fake_new, "QTTSSessionEnd", 10300, 0, "/a.wav", 0, false, 10300, 3044},
    {"fallback to the older SDK keeps the login error", &fake_new, "MSPLogin", 10110, 2, "/a.wav", 0, true, 10110,
     3044},
    {"mixed-case ending", NULL, NULL, 0, 0, "/a.Wav", 0, false, -5, -1},
    {"longer ending", NULL, NULL, 0, 0, "/a.wave", 0, false, -5, -1},
    {"upper-case ending", NULL, NULL, 0, 0, "/OUT.WAV", 0, true, -12345, 3044},
    {"ending without dot", NULL, NULL, 0, 1, "/xwav", 0, true, -12345, 3044},
    {"mp3 gets wave data", NULL, NULL, 0, 0, "/speech.mp3", 0, true, -12345, 3044},
    {"no folder part", NULL, NULL, 0, 0, "=a.wav", 0, false, -3, -1},
    {"missing folders are made", NULL, NULL, 0, 0, "/x/y/a.wav", 0, true, -12345, 3044},
    {"folder cannot be made", NULL, NULL, 0, 0, "/file/sub/a.wav", 0, false, -2, -1},
    {"output cannot be opened", NULL, NULL, 0, 0, "/dir.wav", 0, false, -3, -1},
    {"unknown mode", NULL, NULL, 0, 5, "/a.wav", 0, false, -7, -1},
    {"text of 4096 bytes", NULL, NULL, 0, 0, "/a.wav", 4096, true, -12345, 3044},
    {"text of 4097 bytes", NULL, NULL, 0, 0, "/a.wav", 4097, false, -6, -1},
};

static void run_case(int index, const Case* c) {
  char folder[512], dest[512], path[600];
  char* text = NULL;
  LastError e;
  bool ok;
  /* Each case has its own folder, so a file left by an earlier row cannot pass for this row's
     result. */
  snprintf(folder, sizeof folder, "%s/case%d", home, index);
  mkdir(folder, 0755);
  if (c->dest[0] == '=')
    snprintf(dest, sizeof dest, "%s", c->dest + 1);
  else
    snprintf(dest, sizeof dest, "%s%s", folder, c->dest);
  snprintf(path, sizeof path, "%s/file", folder);
  fclose(fopen(path, "w")); /* a plain file where a folder would have to be */
  snprintf(path, sizeof path, "%s/dir.wav.tmp", folder);
  mkdir(path, 0755); /* with dir.wav below: the work file cannot be opened */
  snprintf(path, sizeof path, "%s/dir.wav", folder);
  mkdir(path, 0755);

  fresh_engine();
  /* Has to follow fresh_engine, whose Reset would wipe the script. */
  if (c->sdk) c->sdk->Script(c->function, c->code);
  if (c->text_bytes) {
    /* The extra zeroed byte stays behind the filled ones and ends the string, so strlen is exactly
       text_bytes. */
    text = (char*)calloc(1, (size_t)c->text_bytes + 1);
    memset(text, 'a', (size_t)c->text_bytes);
  }
  ok = api.TextToSpeed(text ? text : c_gbk(kCallText), dest, c->mode);
  e = vocane_last_error(&api);
  /* Compared by hand instead of with CHECK, so that the message names the row and shows all three
     values together. */
  if (ok != c->ok || e.code != c->error || file_size(dest) != c->file_bytes) {
    fprintf(stderr, "case \"%s\": ok %d (expected %d), error %d (expected %d), file %ld (expected %ld)\n", c->name, ok,
            c->ok, e.code, c->error, file_size(dest), c->file_bytes);
    ++c_check_failures;
  }
  free(text);
  /* Also covers the 1044-byte file of a failed run: its header must already give the 1000 audio
     bytes that were written. */
  if (c->file_bytes >= 44) check_fake_audio(dest);
  /* After a failed text put the session is still ended, with this reason; after a good run the
     reason is "(null)", as what_the_sdk_is_given checks. */
  if (c->function && strcmp(c->function, "QTTSTextPut") == 0)
    CHECK(strcmp(c->sdk->LastText("QTTSSessionEnd"), "TextPutError") == 0);
  /* Rows with error -12345 are negative too, but they leave a file and so do not come here. */
  if (c->error < 0 && c->file_bytes < 0) /* refused before the SDK was asked */
    CHECK_INT(fake_new.Calls("QTTSSessionBegin") + fake_old.Calls("QTTSSessionBegin"), 0);
}

/* Every SDK code has a short text; codes outside the table report nothing. */
static void sdk_error_texts(void) {
  /* Both ends are included. The ranges hold 31, 15, 25, 7, 12, 3, 10, 4, 7, 1 and 1 codes, 116
     together, which the count after the loop confirms. */
  static const int kRanges[][2] = {{10100, 10130}, {10200, 10214}, {10300, 10324}, {10400, 10406},
                                   {10500, 10511}, {10600, 10602}, {10700, 10709}, {10800, 10803},
                                   {11000, 11006}, {11099, 11099}, {12000, 12000}};
  /* Samples whose exact text is compared; for the other codes the text only has to be present and
     short. */
  static const struct {
    int code;
    const char* text;
  } kTelling[] = {
      {10100, "基码"}, {10110, "没有授权许可"}, {10214, "DNS解析错误"}, {10602, "文本为空"}, {11099, "系统错误"}};
  char dest[512];
  size_t r, i;
  int code, codes = 0;
  LastError e;
  snprintf(dest, sizeof dest, "%s/texts/a.wav", home);
  for (r = 0; r < sizeof kRanges / sizeof kRanges[0]; ++r)
    for (code = kRanges[r][0]; code <= kRanges[r][1]; ++code, ++codes) {
      fresh_engine();
      /* Login is the first step that can fail in mode 0, and this mode has no fallback, so the
         scripted code is the one reported. */
      fake_new.Script("MSPLogin", code);
      CHECK(!api.TextToSpeed("a", dest, 0));
      e = vocane_last_error(&api);
      /* 16 bytes is what LastError.text can hold besides its ending zero. */
      if (e.code != code || e.text[0] == '\0' || strlen(e.text) > 16) {
        fprintf(stderr, "code %d: reported %d \"%s\"\n", code, e.code, e.text);
        ++c_check_failures;
      }
      for (i = 0; i < sizeof kTelling / sizeof kTelling[0]; ++i)
        if (kTelling[i].code == code) CHECK(strcmp(e.text, c_gbk(kTelling[i].text)) == 0);
    }
  CHECK_INT(codes, 116);
  fresh_engine();
  /* One past the end of the first range: the speech still fails, but the caller's code stays at
     its preset value. */
  fake_new.Script("MSPLogin", 10131);
  CHECK(!api.TextToSpeed("a", dest, 0));
  CHECK_INT(vocane_last_error(&api).code, -12345);
}

static void what_the_sdk_is_given(void) {
  char dest[512];
  snprintf(dest, sizeof dest, "%s/given/a.wav", home);
  fresh_engine();
  /* Type and volume are set before speaking because they travel in the session parameters: type 1
     becomes vcn=xiaoyu and 77 becomes vol=77. */
  CHECK(api.SetSoundType(1));
  CHECK(api.SetVolume(77));
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 0));
  CHECK(strcmp(fake_new.LastText("MSPLogin"), " appid = e7b1d9c4,work_dir =   .  ") == 0);
  CHECK(strcmp(fake_new.LastText("QTTSSessionBegin"), "ssm=1,vcn=xiaoyu,spd=default,vol=77") == 0);
  CHECK(strcmp(fake_new.LastText("QTTSTextPut"), c_gbk(kCallText)) == 0);
  CHECK(strcmp(fake_new.LastText("QTTSSessionEnd"), "(null)") == 0);
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 0));
  /* Two speeches have been made by now, so the second one reused the login. */
  CHECK_INT(fake_new.Calls("MSPLogin"), 1); /* once per engine */

  /* The older SDK's account values come from the settings file. */
  {
    char path[512];
    FILE* f;
    snprintf(path, sizeof path, "%s/config", home);
    mkdir(path, 0755);
    snprintf(path, sizeof path, "%s/config/vocane.ini", home);
    f = fopen(path, "w");
    /* One line has spaces around the equals sign and the other has none; the values must come out
       the same way from both. */
    fputs("server_host = tts.cafe.lan\nold_appid=0badf00d\n", f);
    fclose(f);
    fresh_engine();
    CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 1));
    CHECK(strcmp(fake_old.LastText("QTTSInit"), "server_url=tts.cafe.lan, appid=0badf00d,timeout=10000 ") == 0);
    CHECK(strcmp(fake_old.LastText("QTTSSessionBegin"), "ssm=1,vcn=xiaoyan,spd=default,vol=10") == 0);
    remove(path);
    /* With the settings file gone, a new engine must go back to the built-in host and account
       values. */
    fresh_engine();
    CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 1));
    CHECK(strcmp(fake_old.LastText("QTTSInit"), "server_url=localhost, appid=b2e9a6d1,timeout=10000 ") == 0);
  }
}

static void existing_destination(void) {
  char dest[512], tmp[600], odd[3044];
  long size = 0;
  char *before, *after;
  FILE* f;
  snprintf(dest, sizeof dest, "%s/existing/a.wav", home);
  snprintf(tmp, sizeof tmp, "%s.tmp", dest);
  fresh_engine();

  /* The same speech again: the file stays as it is, the new one beside it. */
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 0));
  before = c_read_file(dest, &size);
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 0));
  /* Comparing contents cannot tell a kept file from one replaced by equal audio; the work file
     still being there can. */
  CHECK_INT(file_size(tmp), 3044);
  after = c_read_file(dest, NULL);
  CHECK(before && after && memcmp(before, after, (size_t)size) == 0);
  free(before);
  free(after);
  /* Cleared so that its absence further down proves the new file was renamed over the old one. */
  remove(tmp);

  /* Other content of the same size is replaced. */
  memset(odd, 'x', sizeof odd);
  /* The array is 3044 bytes, the size of the real output, so only a comparison of contents can
     notice the difference. */
  f = fopen(dest, "wb");
  fwrite(odd, 1, sizeof odd, f);
  fclose(f);
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 0));
  check_fake_audio(dest);
  CHECK_INT(file_size(tmp), -1);
  /* Once for the whole run up to here: repeating the same audio, here or in what_the_sdk_is_given,
     renames nothing over an existing file and adds no such line. */
  CHECK_INT(c_count_in_file(c_log_path(home, "Vocane"), c_gbk("合成出现同名文件，重命名文件成功")), 1);
}

static void release_ends_the_last_mode_only(void) {
  char dest[512];
  snprintf(dest, sizeof dest, "%s/release/a.wav", home);
  fresh_engine();
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 1));
  api.Release();
  CHECK_INT(fake_old.Calls("QTTSFini"), 1);
  CHECK_INT(fake_new.Calls("MSPLogout"), 0);

  fresh_engine();
  CHECK(api.TextToSpeed(c_gbk(kCallText), dest, 0));
  /* The refused mode still counts as the last one, so the Release below ends neither SDK although
     mode 0 had logged in. */
  CHECK(!api.TextToSpeed(c_gbk(kCallText), dest, 5));
  api.Release();
  CHECK_INT(fake_old.Calls("QTTSFini") + fake_new.Calls("MSPLogout"), 0);
  /* After Release the setters fail again, as they did before the first Init. */
  CHECK(!api.SetVolume(1));
}

int main(int argc, char** argv) {
  size_t i;
  if (argc < 2) c_check_fatal("usage: vocane_errors_test <libvocane.so>");
  /* Must come before exports_before_init, which changes the folder and uses this path to return. */
  if (!getcwd(here, sizeof here)) c_check_fatal("getcwd");
  home = c_temp_home("vocane_errors");
  api = vocane_load(argv[1]);
  exports_before_init();
  fake_new = load_fake(".//libmsc_new.so");
  fake_old = load_fake(".//libmsc_old.so");
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) run_case((int)i, &kCases[i]);
  sdk_error_texts();
  what_the_sdk_is_given();
  existing_destination();
  release_ends_the_last_mode_only();
  c_remove_tree(home);
  return c_check_result();
}
