// The values the update list gives its files, kept while a file stays as it was: the same file
// with the same size and the same modification and change times to the nanosecond. A list then
// costs a look at each file, not a read of its bytes, however large the files are. A file changed
// in the last seconds may change again unseen within its times' granularity, so its value is read
// again (at most once a second) until the file has settled. Only the files each folder's latest
// list named are kept.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <net/lock.h>
#include <net/thread_annotations.h>
#include <win/types.h>

namespace merix {

class UpdateFileValues {
 public:
  // A file is settled once its last change lies this long back (time stamps of many file systems
  // step by a second or two); a value read before serves for a second.
  static constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;
  static constexpr std::int64_t kUnsettledReuseNanoseconds = 1'000'000'000;

  explicit UpdateFileValues(std::int64_t settleNanoseconds = kSettleNanoseconds,
                            std::int64_t unsettledReuseNanoseconds = kUnsettledReuseNanoseconds)
      : m_settle(settleNanoseconds), m_unsettledReuse(unsettledReuseNanoseconds) {}

  // The values of the named files of one folder (0 for a file that cannot be read), in the
  // order named; the folder's other files are forgotten. One list at a time reads the files, so
  // that lists that come together read a changed file once.
  std::vector<DWORD> ValuesOf(const std::wstring& folder, const std::vector<std::wstring>& names) EXCLUDES(m_lock);

  // Files read whole for their value since the start, and files kept now.
  std::uint64_t Reads() EXCLUDES(m_lock);
  size_t Kept() EXCLUDES(m_lock);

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
  };
  using Folder = std::unordered_map<std::wstring, Entry>;

  // Whether the kept value still holds for the file as it is now.
  bool StillHolds(const Entry& kept, const Version& version, std::int64_t now) const;

  const std::int64_t m_settle;
  const std::int64_t m_unsettledReuse;
  CriticalSectionEx m_lock;
  std::unordered_map<std::wstring, Folder> m_folders GUARDED_BY(m_lock);
  std::uint64_t m_reads GUARDED_BY(m_lock) = 0;
};

}  // namespace merix
