#include <server/cloud/update_file_values.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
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

std::optional<UpdateFileValues::Version> UpdateFileValues::LookAt(const std::wstring& path) {
  struct stat info {};
  if (::stat(PathToNative(path).c_str(), &info) != 0) return std::nullopt;
  return Version{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

bool UpdateFileValues::StillHolds(const Entry& kept, const Version& version, std::int64_t now) const {
  if (!(kept.version == version)) return false;
  if (kept.queued) return true;  // the reader brings its value
  return kept.known && (kept.settled || now - kept.readAt < m_unsettledReuse);
}

UpdateFileValues::Entry UpdateFileValues::Read(const std::wstring& path, const Version& version,
                                               std::int64_t now) const {
  // Read after the look, so that a change while it is read shows in the next look.
  const DWORD value = AfxGetFileValueWhile(path.c_str(), [this] { return !m_stopping; });
  if (CloudDebug()) CloudLog(L"CCloudSev::UpdateList->value of %s read", path.c_str());
  return Entry{version, value, SettledAt(version) <= now, now};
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
    const std::optional<Version> version = LookAt(path);
    if (!version) {
      values.push_back(0);
      continue;
    }
    const std::int64_t now = RealNow();
    const auto kept = previous.find(name);
    Entry entry;
    if (kept != previous.end() && StillHolds(kept->second, *version, now)) {
      entry = kept->second;
    } else if (version->size > m_readInList) {
      entry = Entry{.version = *version, .readAt = now, .known = false, .queued = true};
      Queue(folder, name, *version);
    } else {
      entry = Read(path, *version, now);
      ++m_reads;
    }
    values.push_back(entry.known ? std::optional<DWORD>(entry.value) : std::nullopt);
    listed[name] = entry;
  }
  previous = std::move(listed);
  return values;
}

UpdateFileValues::Entry* UpdateFileValues::Awaiting(const Job& job) {
  const auto folder = m_folders.find(job.folder);
  if (folder == m_folders.end()) return nullptr;
  const auto kept = folder->second.find(job.name);
  if (kept == folder->second.end() || !kept->second.queued || !(kept->second.version == job.version)) return nullptr;
  return &kept->second;
}

void UpdateFileValues::Queue(const std::wstring& folder, const std::wstring& name, const Version& version) {
  auto job = m_jobs.begin();
  while (job != m_jobs.end() && (job->folder != folder || job->name != name)) ++job;
  if (job != m_jobs.end())
    job->version = version;  // the older version it waited for will not be read
  else
    m_jobs.push_back({folder, name, version});
  if (!m_reader.joinable())
    m_reader = std::thread([this] {
      pthread_setname_np(pthread_self(), "update-values");
      ReadQueued();
    });
  m_jobsChanged.notify_one();
}

std::optional<UpdateFileValues::Job> UpdateFileValues::NextSettledJob() {
  GuardedLock lock(m_mutex);
  while (!m_stopping) {
    // Jobs whose file the lists no longer name, or no longer wait for, go unread.
    for (size_t i = 0; i < m_jobs.size();) {
      if (Awaiting(m_jobs[i]))
        ++i;
      else
        m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const auto next = std::min_element(m_jobs.begin(), m_jobs.end(), [this](const Job& a, const Job& b) {
      return SettledAt(a.version) < SettledAt(b.version);
    });
    if (next == m_jobs.end()) {
      m_jobsChanged.wait(m_mutex);
      continue;
    }
    const std::int64_t unsettled = SettledAt(next->version) - RealNow();
    if (unsettled > 0) {
      m_jobsChanged.wait_for(m_mutex, std::chrono::nanoseconds(unsettled));
      continue;
    }
    Job job = std::move(*next);
    m_jobs.erase(next);
    return job;
  }
  return std::nullopt;
}

void UpdateFileValues::ReadQueued() {
  while (const std::optional<Job> job = NextSettledJob()) {
    const std::wstring path = job->folder + job->name;
    // A file changed since a list looked is queued anew by the next list, as it is then.
    const bool unchanged = LookAt(path) == job->version;
    const std::optional<Entry> read =
        unchanged ? std::optional<Entry>(Read(path, job->version, RealNow())) : std::nullopt;
    // A change while it was read leaves the value unknown: the bytes read may be of either version.
    const bool kept = read && LookAt(path) == job->version;
    GuardedLock lock(m_mutex);
    if (m_stopping) return;
    if (read) ++m_reads;
    Entry* entry = Awaiting(*job);
    if (!entry) continue;  // a list met a newer version, or the file is no longer named
    if (kept)
      *entry = *read;
    else
      entry->queued = false;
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
