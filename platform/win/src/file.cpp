/*
 * Carries Win32 file calls over to POSIX: paths are turned into native form first, and failures
 * end up as last-error codes. A search reads its folder completely in FindFirstFileW and keeps the
 * matches in a kernel object; FindNextFileW only steps through that list, and FindClose gives up
 * the handle. Files that appear or vanish after the first call therefore do not change a running
 * search.
 */
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include <win/clock.h>
#include <win/error.h>
#include <win/file.h>
#include <win/path.h>
#include <win/sync.h>
#include <win/unicode.h>

#include "kernel_object.h"

namespace {

class Search : public win_internal::KernelObject {
 public:
  bool IsSignalled(DWORD) const override { return false; }
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

FILETIME ToFileTime(const timespec& t) {
  return UnixMillisecondsToFileTime(static_cast<LONGLONG>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

DWORD AttributesOf(const struct stat& s) {
  DWORD attributes = S_ISDIR(s.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Judged by the owner's write bit alone, whoever the calling user is.
  if (!(s.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool Describe(const std::string& path, const std::string& name, WIN32_FIND_DATAW& data) {
  struct stat s {};
  // stat follows symbolic links, so a link is described by its target, and one whose target is
  // missing is left out of the search.
  if (stat(path.c_str(), &s) != 0) return false;
  data = {};
  data.dwFileAttributes = AttributesOf(s);
  data.ftCreationTime = ToFileTime(s.st_ctim);
  data.ftLastAccessTime = ToFileTime(s.st_atim);
  data.ftLastWriteTime = ToFileTime(s.st_mtim);
  // Split into two halves: 5 GiB is 0x140000000, which gives high 1 and low 0x40000000.
  const auto size = static_cast<ULONGLONG>(s.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  const std::wstring wide = PathFromNative(name);
  // At most 259 characters are copied into the zeroed structure, so a longer name is cut and still
  // terminated.
  std::wcsncpy(data.cFileName, wide.c_str(), MAX_PATH - 1);
  return true;
}

BOOL FailFalse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::filesystem::path full(PathToNative(pattern));
  // A pattern without a folder, such as "*.txt", searches the current directory.
  const std::string folder = full.has_parent_path() ? full.parent_path().string() : ".";
  const std::string mask = full.filename().string();
  auto search = std::make_shared<Search>();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    WIN32_FIND_DATAW found;
    if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0 && Describe(entry.path().string(), name, found))
      search->entries.push_back(found);
  }
  // A folder that cannot be opened sets ec and yields no entries, so the loop is skipped; ec then
  // tells that case from a folder without matches.
  if (search->entries.empty()) {
    SetLastError(ec ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->entries[search->next++];
  return win_internal::InsertHandle(search);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
  auto search = win_internal::LookupHandleAs<Search>(handle);
  if (!search || !data) return FailFalse(ERROR_INVALID_HANDLE);
  // Guards the position when threads share one search handle, so that no entry is handed out
  // twice.
  std::lock_guard lock(win_internal::SyncMutex());
  if (search->next >= search->entries.size()) return FailFalse(ERROR_NO_MORE_FILES);
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  // Checked first so that the handle of another kind of object is refused rather than closed.
  if (!win_internal::LookupHandleAs<Search>(search)) return FailFalse(ERROR_INVALID_HANDLE);
  return CloseHandle(search);
}

DWORD GetFileAttributesW(LPCWSTR path) {
  struct stat s {};
  if (!path || stat(PathToNative(path).c_str(), &s) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(s);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  struct stat s {};
  if (!path) return FailFalse(ERROR_INVALID_PARAMETER);
  const std::string native = PathToNative(path);
  if (stat(native.c_str(), &s) != 0) return FailFalse(ERROR_FILE_NOT_FOUND);
  // Read-only clears all three write bits, but only the owner's comes back: 0664 becomes 0444,
  // then 0644.
  const mode_t mode =
      (attributes & FILE_ATTRIBUTE_READONLY) ? (s.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (s.st_mode | S_IWUSR);
  // st_mode also holds the file type; the mask leaves just the permission bits for chmod.
  return chmod(native.c_str(), mode & 07777) == 0 ? TRUE : FailFalse(ERROR_ACCESS_DENIED);
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!path) return FailFalse(ERROR_INVALID_PARAMETER);
  // unlink refuses directories on Linux; like every other failure here, that is reported as
  // ERROR_FILE_NOT_FOUND.
  return unlink(PathToNative(path).c_str()) == 0 ? TRUE : FailFalse(ERROR_FILE_NOT_FOUND);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path) return FailFalse(ERROR_INVALID_PARAMETER);
  if (mkdir(PathToNative(path).c_str(), 0755) == 0) return TRUE;
  // Only an existing name has its own code; a missing parent and all other failures give
  // ERROR_PATH_NOT_FOUND.
  return FailFalse(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
}
