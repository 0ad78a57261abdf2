/*
 * Deletes log and dump files last written more than seven days ago. DeleteOldFilesInDirs decides
 * from the caller's counter whether a sweep is due, then has DeleteOldFilesWorker go through the
 * log folder and the dump folder. Subfolders are not entered, and a set stop event ends the sweep
 * between two files.
 */
#include <string>

#include <merix/paths.h>
#include <net/old_files.h>
#include <win/clock.h>
#include <win/file.h>
#include <win/sync.h>

namespace {
// FILETIME counts in steps of 100 ns: 7 days * 86,400 s * 10,000,000 = 6,048,000,000,000.
constexpr LONGLONG kSevenDaysIn100ns = 6048000000000LL;
constexpr DWORD kCleanEvery = 20;
}  // namespace

void DeleteOldFilesWorker(HANDLE stopEvent, const wchar_t* folder, const wchar_t* pattern) {
  if (!folder || !pattern) return;
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const LONGLONG limit =
      static_cast<LONGLONG>((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - kSevenDaysIn100ns;

  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((base + pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) break;
    // In a do-while, continue jumps to the condition, so FindNextFileW still moves the search on.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const auto written = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                               data.ftLastWriteTime.dwLowDateTime);
    if (written < limit) {
      const std::wstring path = base + data.cFileName;
      // DeleteFileW refuses a read-only file, so the attribute is cleared first.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(search, &data));
  FindClose(search);
}

void DeleteOldFiles(const wchar_t* folder, const wchar_t* pattern, HANDLE stopEvent) {
  DeleteOldFilesWorker(stopEvent, folder, pattern);
}

void DeleteOldFilesInDirs(DWORD& counter, HANDLE stopEvent) {
  // Counters 0 and 20 sweep, 1 to 19 return. The counter is not advanced here; a caller that
  // leaves it at 0 sweeps on every call.
  if (counter % kCleanEvery != 0) return;
  const std::wstring folder = AfxGetModulePath();
  DeleteOldFiles((folder + L"log").c_str(), L"*.log", stopEvent);
  DeleteOldFiles((folder + L"dump").c_str(), L"*.dmp", stopEvent);
  counter = 0;
}
