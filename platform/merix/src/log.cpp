#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "log_limits.h"

#include <merix/log.h>
#include <merix/paths.h>
#include <win/clock.h>
#include <win/format.h>
#include <win/path.h>
#include <win/unicode.h>

namespace {

// Lines of one log are admitted, budgeted and written under its own mutex, so that the counts
// and the order of the lines agree. Peers' noise has limits of its own.
struct Log {
  int fd;
  std::mutex mutex;
  LogLimits limits;
  LogLimits noise;
};

struct LogRegistry {
  std::shared_mutex mutex;
  std::unordered_set<Log*> open;
  Log* program = nullptr;
};

LogRegistry& Registry() {
  static auto* registry = new LogRegistry;
  return *registry;
}

// The key of a line: its format and the texts it was given (what it says apart from its numbers).
constexpr size_t kKeyUnits = 256;

std::wstring OneLine(std::wstring text) {
  // One write, one line: breaks inside the text must not start lines of their own.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  for (wchar_t& c : text)
    if (c == L'\n' || c == L'\r') c = L' ';
  return text;
}

// Writes a text as a line of the log, within the day's budget of its kind. Under the log's mutex.
void WriteLine(Log& log, LogLimits& limits, const std::wstring& text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string stamp = WideToUtf8(FormatWide(L"%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear, now.wMonth,
                                                  now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds));
  const int day = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  // O_APPEND and a single write keep lines whole across threads and processes.
  for (const std::string& line : limits.Budget(stamp, WideToUtf8(text), day)) {
    const ssize_t written = write(log.fd, line.data(), line.size());
    (void)written;
  }
}

}  // namespace

HANDLE AfxLogOpen(LPCWSTR name) {
  if (!name || !*name) return nullptr;
  for (const wchar_t* p = name; *p; ++p)
    if (*p == L'/' || *p == L'\\') return nullptr;
  const std::wstring folder = AfxGetModulePath(L"log");
  if (!AfxCreateFolder(folder.c_str())) return nullptr;
  const std::string path = PathToNative(folder + L"/" + name + L".log");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  auto* log = new Log{
      fd,
      {},
      LogLimits(LogLimits::DayBytesFromEnvironment("TOLVANE_LOG_DAY_BYTES", LogLimits::kDefaultDayBytes), false),
      LogLimits(LogLimits::DayBytesFromEnvironment("TOLVANE_LOG_NOISE_DAY_BYTES", LogLimits::kDefaultNoiseDayBytes),
                true)};
  LogRegistry& r = Registry();
  std::unique_lock lock(r.mutex);
  r.open.insert(log);
  if (!r.program) r.program = log;
  return log;
}

namespace {

void WriteFormatted(HANDLE handle, bool noise, LPCWSTR format, va_list args) {
  std::wstring texts;
  const std::wstring text = OneLine(FormatWideV(format, args, texts));
  std::wstring key = std::wstring(format).substr(0, kKeyUnits);
  key.push_back(0);
  key.append(texts.substr(0, kKeyUnits));
  LogRegistry& r = Registry();
  std::shared_lock lock(r.mutex);
  auto* log = static_cast<Log*>(handle);
  if (!r.open.contains(log)) return;
  std::lock_guard own(log->mutex);
  LogLimits& limits = noise ? log->noise : log->limits;
  for (const std::wstring& admitted : limits.Admit(key, text)) WriteLine(*log, limits, admitted);
}

}  // namespace

void AfxLogWrite(HANDLE handle, LPCWSTR format, ...) {
  if (!handle || !format) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(handle, false, format, args);
  va_end(args);
}

void AfxLogNoise(HANDLE handle, LPCWSTR format, ...) {
  if (!handle || !format) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(handle, true, format, args);
  va_end(args);
}

void AfxLogClose(HANDLE* handle) {
  if (!handle || !*handle) return;
  auto* log = static_cast<Log*>(*handle);
  *handle = nullptr;
  LogRegistry& r = Registry();
  std::unique_lock lock(r.mutex);
  if (r.open.erase(log) == 0) return;
  if (r.program == log) r.program = nullptr;
  {
    std::lock_guard own(log->mutex);
    for (const std::wstring& held : log->limits.Flush()) WriteLine(*log, log->limits, held);
    for (const std::wstring& held : log->noise.Flush()) WriteLine(*log, log->noise, held);
  }
  close(log->fd);
  delete log;
}

HANDLE AfxGetProgramLog() {
  LogRegistry& r = Registry();
  std::shared_lock lock(r.mutex);
  return r.program;
}
