#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <win/clock.h>

namespace {

std::atomic<LONGLONG> g_offset{0};
std::atomic<void (*)()> g_moveListener{nullptr};

void Moved() {
  if (auto listener = g_moveListener.load()) listener();
}

// The clock file is read again when its identity, size or modification time changes, and while
// it is fresh: a rewrite within the file system's timestamp granularity changes none of them.
struct ClockFileState {
  std::mutex mutex;
  std::string path;
  struct stat seen {};
  long long value = 0;  // the file's value when last read
  bool valid = false;
};

ClockFileState& FileState() {
  static auto* state = new ClockFileState;
  return *state;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Written within the last two seconds of real time (file times are real, not offset).
bool Fresh(const struct stat& s) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - s.st_mtim.tv_sec < 2;
}

// getenv compares the name with every variable, whose strings are cold in a server that reads the
// clock on every request. The environment's array of pointers, compared with the one this thread
// saw at its last look-up, tells whether to look again: setenv and unsetenv change it.
const char* ClockFilePath() {
  thread_local std::vector<char*> seen;
  thread_local const char* path = nullptr;
  char** const variables = environ;  // null after clearenv
  size_t count = 0;
  while (variables && variables[count]) ++count;
  if (count != seen.size() || !std::equal(seen.begin(), seen.end(), variables)) {
    seen.assign(variables, variables + count);
    path = std::getenv("TOLVANE_CLOCK_FILE");
  }
  return path;
}

void RefreshFromFile() {
  const char* path = ClockFilePath();
  if (!path || !*path) return;
  struct stat now {};
  if (stat(path, &now) != 0) return;
  ClockFileState& state = FileState();
  std::lock_guard lock(state.mutex);
  if (state.valid && state.path == path && SameFile(state.seen, now) && !Fresh(now)) return;
  std::ifstream in(path);
  long long value = 0;
  if (!(in >> value)) return;  // a half-written file: try again on the next change
  // Only a new value replaces an offset set in-process meanwhile.
  const bool changed = !state.valid || state.path != path || !SameFile(state.seen, now) || value != state.value;
  state.path = path;
  state.seen = now;
  state.value = value;
  state.valid = true;
  if (changed) g_offset.store(value);
}

LONGLONG Offset() {
  RefreshFromFile();
  return g_offset.load();
}

LONGLONG Milliseconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<LONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kFileTimeEpochDelta = 116444736000000000ULL;

void FromTm(const tm& t, WORD milliseconds, LPSYSTEMTIME out) {
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = milliseconds;
}

LONGLONG FloorDiv(LONGLONG a, LONGLONG b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void ClockSetOffset(LONGLONG milliseconds) {
  g_offset.store(milliseconds);
  Moved();
}
void ClockAdvance(LONGLONG milliseconds) {
  g_offset.fetch_add(milliseconds);
  Moved();
}
void ClockSetMoveListener(void (*listener)()) { g_moveListener.store(listener); }
bool ClockFollowsFile() {
  const char* path = ClockFilePath();
  return path && *path;
}
LONGLONG ClockGetOffset() { return Offset(); }

ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(Milliseconds(CLOCK_MONOTONIC) + Offset()); }
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

LONGLONG ClockNowMilliseconds() { return Milliseconds(CLOCK_REALTIME) + Offset(); }
LONGLONG ClockNowSeconds() { return FloorDiv(ClockNowMilliseconds(), 1000); }

void ClockSecondsToLocal(LONGLONG seconds, LPSYSTEMTIME local) {
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  localtime_r(&t, &parts);
  FromTm(parts, 0, local);
}

void ClockSecondsToUtc(LONGLONG seconds, LPSYSTEMTIME utc) {
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  FromTm(parts, 0, utc);
}

LONGLONG ClockLocalToSeconds(const SYSTEMTIME& local) {
  tm parts{};
  parts.tm_year = local.wYear - 1900;
  parts.tm_mon = local.wMonth - 1;
  parts.tm_mday = local.wDay;
  parts.tm_hour = local.wHour;
  parts.tm_min = local.wMinute;
  parts.tm_sec = local.wSecond;
  parts.tm_isdst = -1;
  return static_cast<LONGLONG>(mktime(&parts));
}

void GetLocalTime(LPSYSTEMTIME time) {
  const LONGLONG ms = ClockNowMilliseconds();
  ClockSecondsToLocal(FloorDiv(ms, 1000), time);
  time->wMilliseconds = static_cast<WORD>(ms - FloorDiv(ms, 1000) * 1000);
}

void GetSystemTime(LPSYSTEMTIME time) {
  const LONGLONG ms = ClockNowMilliseconds();
  ClockSecondsToUtc(FloorDiv(ms, 1000), time);
  time->wMilliseconds = static_cast<WORD>(ms - FloorDiv(ms, 1000) * 1000);
}

void GetSystemTimeAsFileTime(LPFILETIME time) { *time = UnixMillisecondsToFileTime(ClockNowMilliseconds()); }

LONGLONG FileTimeToUnixMilliseconds(const FILETIME& time) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<LONGLONG>(ticks) - static_cast<LONGLONG>(kFileTimeEpochDelta)) / 10000;
}

FILETIME UnixMillisecondsToFileTime(LONGLONG milliseconds) {
  const ULONGLONG ticks = static_cast<ULONGLONG>(milliseconds * 10000) + kFileTimeEpochDelta;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}
