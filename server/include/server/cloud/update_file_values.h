// The values the update list gives its files, kept while a file stays as it was: the same file
// with the same size and the same modification and change times to the nanosecond. A list then
// costs a look at each file, not a read of its bytes, however large the files are. A file changed
// in the last seconds may change again unseen within its times' granularity, so its value is read
// again (at most once a second) until the file has settled. Only the files each folder's latest
// list named are kept.
// A small file is read by the list that meets it. A large one takes seconds to read, which no
// list may hold its loop for: it is read on a thread of its own, one file after another, once it
// has settled, and the lists name it once its value is known. Any address may ask for the list,
// so no list adds a read: a large file has at most one job, for the newest version a list met, a
// job whose file changed since is dropped unread, and a read the file changed under is not kept.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <merix/guarded_mutex.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

namespace merix {

class UpdateFileValues {
 public:
  // A file is settled once its change time lies this long back (time stamps of many file systems
  // step by a second or two); a value read before serves for a second.
  static constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;
  static constexpr std::int64_t kUnsettledReuseNanoseconds = 1'000'000'000;
  // The largest file a list reads itself: some 20 ms of reading.
  static constexpr off_t kReadInListBytes = 32 << 20;

  explicit UpdateFileValues(std::int64_t settleNanoseconds = kSettleNanoseconds,
                            std::int64_t unsettledReuseNanoseconds = kUnsettledReuseNanoseconds,
                            off_t readInListBytes = kReadInListBytes)
      : m_settle(settleNanoseconds), m_unsettledReuse(unsettledReuseNanoseconds), m_readInList(readInListBytes) {}
  // Stops the reader, within a part of the file it reads.
  ~UpdateFileValues();
  UpdateFileValues(const UpdateFileValues&) = delete;
  UpdateFileValues& operator=(const UpdateFileValues&) = delete;

  // The values of the named files of one folder, in the order named: 0 for a file that cannot be
  // read, nothing for a large one whose value is not known for the file as it is now (it has not
  // settled, or is being read). The folder's other files are forgotten.
  std::vector<std::optional<DWORD>> ValuesOf(const std::wstring& folder, const std::vector<std::wstring>& names)
      EXCLUDES(m_mutex);

  // Files read whole for their value since the start, and files kept now.
  std::uint64_t Reads() EXCLUDES(m_mutex);
  size_t Kept() EXCLUDES(m_mutex);

 private:
  struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since 1970
    std::int64_t changed = 0;
    bool operator==(const Version&) const = default;
  };
  struct Entry {
    Version version;
    DWORD value = 0;
    bool settled = false;
    std::int64_t readAt = 0;  // nanoseconds since 1970
    bool known = true;        // false until a large file's value for this version is read
    bool queued = false;      // the reader's job for this version waits, or is being read
  };
  using Folder = std::unordered_map<std::wstring, Entry>;
  struct Job {
    std::wstring folder, name;
    Version version;
  };

  // The file as it is now, or nothing when it cannot be looked at.
  static std::optional<Version> LookAt(const std::wstring& path);
  // Whether the kept value still holds for the file as it is now.
  bool StillHolds(const Entry& kept, const Version& version, std::int64_t now) const;
  // When the version has settled (nanoseconds since 1970), by its change time, which only the
  // system sets: a copy may set the modification time ahead.
  std::int64_t SettledAt(const Version& version) const { return version.changed + m_settle; }
  // The file's value read now, as an entry kept from now.
  Entry Read(const std::wstring& path, const Version& version, std::int64_t now) const;
  // The entry waiting for the job's read, if one still does.
  Entry* Awaiting(const Job& job) REQUIRES(m_mutex);
  void Queue(const std::wstring& folder, const std::wstring& name, const Version& version) REQUIRES(m_mutex);
  // The reader's thread, and the job it reads next once that job's file has settled: nothing once
  // the values go.
  void ReadQueued() EXCLUDES(m_mutex);
  std::optional<Job> NextSettledJob() EXCLUDES(m_mutex);

  const std::int64_t m_settle;
  const std::int64_t m_unsettledReuse;
  const off_t m_readInList;
  GuardedMutex m_mutex;
  std::unordered_map<std::wstring, Folder> m_folders GUARDED_BY(m_mutex);
  std::uint64_t m_reads GUARDED_BY(m_mutex) = 0;
  std::vector<Job> m_jobs GUARDED_BY(m_mutex);  // at most one a file
  std::atomic<bool> m_stopping{false};          // written with m_mutex held, so the reader's wait sees it
  std::condition_variable_any m_jobsChanged;
  std::thread m_reader;  // started with the first job
};

}  // namespace merix
