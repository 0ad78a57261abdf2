#include <server/cloud/update_file_values.h>

#include <time.h>

#include <algorithm>

#include <merix/numbers.h>
#include <win/path.h>

#include <server/cloud/cloud_log.h>

namespace merix {

namespace {

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// File times come from the system's real clock, never from the service's (which tests move).
std::int64_t RealNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

}  // namespace

bool UpdateFileValues::StillHolds(const Entry& kept, const Version& version, std::int64_t now) const {
  if (!(kept.version == version)) return false;
  return kept.settled || now - kept.readAt < m_unsettledReuse;
}

std::vector<DWORD> UpdateFileValues::ValuesOf(const std::wstring& folder, const std::vector<std::wstring>& names) {
  std::vector<DWORD> values;
  values.reserve(names.size());
  AutoLock lock(m_lock);
  Folder& previous = m_folders[folder];
  Folder listed;
  for (const std::wstring& name : names) {
    const std::wstring path = folder + name;
    struct stat info {};
    if (::stat(PathToNative(path).c_str(), &info) != 0) {
      values.push_back(0);
      continue;
    }
    const Version version{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
    const std::int64_t now = RealNow();
    const auto kept = previous.find(name);
    Entry entry;
    if (kept != previous.end() && StillHolds(kept->second, version, now)) {
      entry = kept->second;
    } else {
      // Read after the look, so that a change while it is read shows in the next look.
      entry = Entry{version, AfxGetFileValue(path.c_str()),
                    std::max(version.modified, version.changed) + m_settle <= now, now};
      ++m_reads;
      if (CloudDebug()) CloudLog(L"CCloudSev::UpdateList->value of %s read", path.c_str());
    }
    values.push_back(entry.value);
    listed[name] = entry;
  }
  previous = std::move(listed);
  return values;
}

std::uint64_t UpdateFileValues::Reads() {
  AutoLock lock(m_lock);
  return m_reads;
}

size_t UpdateFileValues::Kept() {
  AutoLock lock(m_lock);
  size_t count = 0;
  for (const auto& [folder, files] : m_folders) count += files.size();
  return count;
}

}  // namespace merix
