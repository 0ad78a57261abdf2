#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include <merix/log.h>
#include <merix/paths.h>
#include <win/clock.h>
#include <win/format.h>
#include <win/path.h>
#include <win/unicode.h>

namespace {

struct Log {
  int fd;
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

std::string Line(LPCWSTR format, va_list args) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring text = FormatWideV(format, args);
  // One write, one line: breaks inside the text must not start lines of their own.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  for (wchar_t& c : text)
    if (c == L'\n' || c == L'\r') c = L' ';
  std::wstring line = FormatWide(L"%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                                 now.wMinute, now.wSecond, now.wMilliseconds);
  return WideToUtf8(line + text) + "\n";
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
  auto* log = new Log{fd};
  LogRegistry& r = Registry();
  std::unique_lock lock(r.mutex);
  r.open.insert(log);
  if (!r.program) r.program = log;
  return log;
}

void AfxLogWrite(HANDLE handle, LPCWSTR format, ...) {
  if (!handle || !format) return;
  va_list args;
  va_start(args, format);
  const std::string line = Line(format, args);
  va_end(args);
  LogRegistry& r = Registry();
  std::shared_lock lock(r.mutex);
  auto* log = static_cast<Log*>(handle);
  if (!r.open.contains(log)) return;
  // O_APPEND and a single write keep lines whole across threads and processes.
  const ssize_t written = write(log->fd, line.data(), line.size());
  (void)written;
}

void AfxLogClose(HANDLE* handle) {
  if (!handle || !*handle) return;
  auto* log = static_cast<Log*>(*handle);
  *handle = nullptr;
  LogRegistry& r = Registry();
  std::unique_lock lock(r.mutex);
  if (r.open.erase(log) == 0) return;
  if (r.program == log) r.program = nullptr;
  close(log->fd);
  delete log;
}

HANDLE AfxGetProgramLog() {
  LogRegistry& r = Registry();
  std::shared_lock lock(r.mutex);
  return r.program;
}
