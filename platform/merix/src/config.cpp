/*
 * Reads and writes string and integer settings in settings.ini under the config folder. Reads
 * share one cached document and take no file lock. A write holds an exclusive lock on a
 * neighbouring file while it reads, changes and replaces the settings, so cooperating writers do
 * not lose each other's changes. The new text arrives by rename, so a reader finds either the old
 * file or the new one whole.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cwchar>
#include <string>

#include <merix/config.h>
#include <merix/paths.h>
#include <win/path.h>
#include <win/thread.h>

#include "config_file.h"

namespace {

std::wstring ConfigFolder() { return AfxGetModulePath(L"config"); }
std::string ConfigPath() { return PathToNative(ConfigFolder() + L"/settings.ini"); }

merix_internal::CachedIniFile& Cache() {
  // Not deleted, so calls made while static objects are destroyed still find it.
  static auto* cache = new merix_internal::CachedIniFile;
  return *cache;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces the file with the text: a temporary file beside it, flushed, then renamed over it.
bool ReplaceFile(const std::string& path, const std::string& text) {
  // Process and thread id keep concurrent writers off each other's temporary file.
  const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadId());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Flushed before the rename, or a crash could leave the settings' name on a file whose bytes did
  // not reach the disk.
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  close(fd);
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

LPWSTR AfxGetConfigString(LPCWSTR section, LPCWSTR key, LPWSTR out, int size, LPCWSTR defaultValue) {
  if (!out || size <= 0) return out;
  std::wstring value = defaultValue ? defaultValue : L"";
  if (section && key) {
    if (auto stored = Cache().Current(ConfigPath()).Get(section, key)) value = *stored;
  }
  // size counts the terminator: with 4, "abcdef" is cut to "abc" and out[3] is the zero.
  const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  std::wmemcpy(out, value.data(), n);
  out[n] = 0;
  return out;
}

int AfxGetConfigInt(LPCWSTR section, LPCWSTR key, int defaultValue) {
  if (!section || !key) return defaultValue;
  const auto stored = Cache().Current(ConfigPath()).Get(section, key);
  if (!stored) return defaultValue;
  const wchar_t* text = stored->c_str();
  wchar_t* end = nullptr;
  const long value = std::wcstol(text, &end, 10);
  // "12px" gives 12; "px" leaves end at the start and gives the default.
  return end == text ? defaultValue : static_cast<int>(value);
}

BOOL AfxSetConfigString(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!section || !key || !value || !AfxCreateFolder(ConfigFolder().c_str())) return FALSE;
  const std::string path = ConfigPath();
  // The lock has a file of its own because the rename puts a new file under path, and a lock on
  // the settings file would stay with the replaced one.
  const int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd < 0) return FALSE;
  bool stored = false;
  if (flock(lockFd, LOCK_EX) == 0) {
    // Read the file itself, not the cache: another program may have written a moment ago.
    auto doc = merix_internal::IniDocument::Parse(merix_internal::ReadWholeFile(path));
    doc.Set(section, key, value);
    stored = ReplaceFile(path, doc.Serialize());
    flock(lockFd, LOCK_UN);
  }
  close(lockFd);
  return stored ? TRUE : FALSE;
}
