/* Plain C checks for the tests that load the libraries as an outside program
   does. A failed check prints where and why; main returns c_check_result(). */
#ifndef SPEECH_C_CHECK_H
#define SPEECH_C_CHECK_H

#include <dlfcn.h>
#include <ftw.h>
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

/* Static in a header: each C file that includes it counts its own failures, so c_check_result must
   be called from the file that made the checks. */
static int c_check_failures;

/* A failure is counted and the test goes on. The do-while makes the macro a single statement, so
   it can stand in an if without braces before an else. */
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
      ++c_check_failures;                                                      \
    }                                                                          \
  } while (0)

/* Each argument is evaluated once into a local, so calls with side effects may be passed. Both are
   compared as long. */
#define CHECK_INT(actual, expected)                                                               \
  do {                                                                                            \
    long m_a = (long)(actual), m_e = (long)(expected);                                            \
    if (m_a != m_e) {                                                                             \
      fprintf(stderr, "%s:%d: %s is %ld, expected %ld\n", __FILE__, __LINE__, #actual, m_a, m_e); \
      ++c_check_failures;                                                                         \
    }                                                                                             \
  } while (0)

static inline int c_check_result(void) {
  if (c_check_failures) fprintf(stderr, "%d check(s) failed\n", c_check_failures);
  /* Exit code 1 means failed checks, while c_check_fatal ends with 2. */
  return c_check_failures ? 1 : 0;
}

/* Gives up at once: what follows would only fail for the same reason. */
static inline void c_check_fatal(const char* what) {
  fprintf(stderr, "fatal: %s\n", what);
  exit(2);
}

/* RTLD_NOW resolves all functions at load, so a missing one ends the test here and not in a later
   call. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded afterwards. */
static inline void* c_open_library(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) c_check_fatal(dlerror());
  return handle;
}

static inline void* c_symbol(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (!symbol) c_check_fatal(name);
  return symbol;
}

/* A fresh folder under /tmp, also used as the host program's folder. */
static inline char* c_temp_home(const char* prefix) {
  /* The next call overwrites this buffer, so a caller that needs two folders must copy the first
     path. */
  static char path[256];
  snprintf(path, sizeof path, "/tmp/%s_XXXXXX", prefix);
  /* mkdtemp replaces the six X characters in place, so path then holds the real name. */
  if (!mkdtemp(path)) c_check_fatal("mkdtemp");
  setenv("TOLVANE_HOME", path, 1);
  return path;
}

static inline int c_remove_entry(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  return remove(path);
}

/* FTW_DEPTH visits a folder's contents before the folder itself, as remove only takes empty
   folders. FTW_PHYS removes symbolic links without following them out of the tree. */
static inline void c_remove_tree(const char* path) { nftw(path, c_remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

/* UTF-8 text in the callers' code page (GBK); a static buffer. */
static inline const char* c_gbk(const char* utf8) {
  /* Each call overwrites the last result, so two converted texts cannot be used in one expression. */
  static char out[4096];
  iconv_t cd = iconv_open("CP936", "UTF-8");
  char* in_ptr = (char*)utf8;
  size_t in_left = strlen(utf8);
  char* out_ptr = out;
  /* One byte is held back for the terminating zero. A text that does not fit makes iconv fail and
     ends the test. */
  size_t out_left = sizeof out - 1;
  memset(out, 0, sizeof out);
  if (cd == (iconv_t)-1 || iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == (size_t)-1) c_check_fatal("iconv");
  iconv_close(cd);
  return out;
}

/* The whole file in a malloc'ed buffer (zero-terminated), or NULL. */
static inline char* c_read_file(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  long n;
  char* data;
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  /* The extra zeroed byte ends the data, so text files can go straight to strstr. */
  data = (char*)calloc(1, (size_t)n + 1);
  if (fread(data, 1, (size_t)n, f) != (size_t)n) n = 0;
  fclose(f);
  if (size) *size = n;
  return data;
}

static inline int c_file_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

/* Today's log of a library: <home>/log/<name>YYYY-MM-DD.log. */
static inline const char* c_log_path(const char* home, const char* name) {
  static char path[512];
  char date[16];
  time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%Y-%m-%d", &local);
  snprintf(path, sizeof path, "%s/log/%s%s.log", home, name, date);
  return path;
}

/* A missing file counts as 0. The needle must not be empty, as the search moves on by its length. */
static inline int c_count_in_file(const char* path, const char* needle) {
  char* text = c_read_file(path, NULL);
  int count = 0;
  const char* at = text;
  if (!text) return 0;
  while ((at = strstr(at, needle)) != NULL) {
    ++count;
    /* Skips the whole match, so overlapping ones are not counted: "aa" is found once in "aaa". */
    at += strlen(needle);
  }
  free(text);
  return count;
}

static inline unsigned c_le32(const unsigned char* p) {
  /* The top byte is cast before the shift, because 0x80 or more shifted by 24 does not fit a
     signed int. */
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

/* Low byte first: 0x44, 0xAC gives 0xAC44, which is 44100. */
static inline unsigned c_le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

#endif
