#include <server/cloud/update_file_values.h>

#include <pthread.h>
#include <time.h>

#include <utility>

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

UpdateFileValues::~UpdateFileValues() {
  {
    GuardedLock lock(m_mutex);
    m_stopping = true;
  }
  m_jobsChanged.notify_all();
  if (m_reader.joinable()) m_reader.join();
}

bool UpdateFileValues::StillHolds(const Entry& kept, const Version& version, std::int64_t now) const {
  if (!(kept.version == version)) return false;
  return kept.settled || kept.queued || now - kept.readAt < m_unsettledReuse;
}

UpdateFileValues::Entry UpdateFileValues::Read(const std::wstring& path, const Version& version,
                                               std::int64_t now) const {
  // Read after the look, so that a change while it is read shows in the next look.
  const DWORD value = AfxGetFileValueWhile(path.c_str(), [this] { return !m_stopping; });
  if (CloudDebug()) CloudLog(L"CCloudSev::UpdateList->value of %s read", path.c_str());
  // The change time, which only the system sets: a copy may set the modification time ahead.
  return Entry{version, value, version.changed + m_settle <= now, now};
}

std::vector<std::optional<DWORD>> UpdateFileValues::ValuesOf(const std::wstring& folder,
                                                             const std::vector<std::wstring>& names) {
  std::vector<std::optional<DWORD>> values;
  values.reserve(names.size());
  GuardedLock lock(m_mutex);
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
    } else if (version.size > m_readInList) {
      // A file that only has not settled yet keeps its value while it is read again.
      const bool sameFile = kept != previous.end() && kept->second.version == version && kept->second.known;
      entry = sameFile ? kept->second : Entry{version, 0, false, now, false};
      entry.queued = true;
      Queue({folder, name, version});
    } else {
      entry = Read(path, version, now);
      ++m_reads;
    }
    values.push_back(entry.known ? std::optional<DWORD>(entry.value) : std::nullopt);
    listed[name] = entry;
  }
  previous = std::move(listed);
  return values;
}

void UpdateFileValues::Queue(Job job) {
  m_jobs.push_back(std::move(job));
  if (!m_reader.joinable())
    m_reader = std::thread([this] {
      pthread_setname_np(pthread_self(), "update-values");
      ReadQueued();
    });
  m_jobsChanged.notify_one();
}

void UpdateFileValues::ReadQueued() {
  for (;;) {
    Job job;
    {
      GuardedLock lock(m_mutex);
      while (!m_stopping && m_jobs.empty()) m_jobsChanged.wait(m_mutex);
      if (m_stopping) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    const Entry entry = Read(job.folder + job.name, job.version, RealNow());
    GuardedLock lock(m_mutex);
    if (m_stopping) return;
    ++m_reads;
    // Kept only while the lists still name the file as it was when it was looked at.
    const auto folder = m_folders.find(job.folder);
    if (folder == m_folders.end()) continue;
    const auto kept = folder->second.find(job.name);
    if (kept != folder->second.end() && kept->second.queued && kept->second.version == job.version)
      kept->second = entry;
  }
}

std::uint64_t UpdateFileValues::Reads() {
  GuardedLock lock(m_mutex);
  return m_reads;
}

size_t UpdateFileValues::Kept() {
  GuardedLock lock(m_mutex);
  size_t count = 0;
  for (const auto& [folder, files] : m_folders) count += files.size();
  return count;
}

}  // namespace merix
