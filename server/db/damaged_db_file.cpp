/*
 * Renames a damaged database file to a free name carrying the local time, and takes its SQLite
 * side files along. The new path is returned, or nothing if the main file could not be moved.
 */
#include <server/db/damaged_db_file.h>

#include <win/clock.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace merix {

namespace {

constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};
constexpr int kMaxNameTries = 100;

std::string LocalTimeTag() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char tag[32];
  std::snprintf(tag, sizeof tag, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
  return tag;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
  // Appends to the full name, so "voice.db" becomes "voice.db-wal".
  return std::filesystem::path(file.native() + suffix);
}

}  // namespace

std::optional<std::filesystem::path> SetDamagedFileAside(const std::filesystem::path& file) {
  const std::string base = ".damaged-" + LocalTimeTag();
  std::error_code error;
  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    // The first try has no number, the second ends in "-2" and the last in "-100".
    const std::filesystem::path aside = WithSuffix(file, attempt == 1 ? base : base + "-" + std::to_string(attempt));
    if (std::filesystem::exists(aside, error)) continue;
    std::filesystem::rename(file, aside, error);
    // The side files haven't been touched yet, so they stay with the database they belong to.
    if (error) return std::nullopt;
    for (const char* suffix : kJournalSuffixes) {
      const std::filesystem::path journal = WithSuffix(file, suffix);
      if (!std::filesystem::exists(journal, error)) continue;
      // Keeping the suffix after the new name lets SQLite find the journal when the moved file is
      // opened.
      std::filesystem::rename(journal, WithSuffix(aside, suffix), error);
      if (error) std::filesystem::remove(journal, error);  // never replayed into the fresh file
    }
    return aside;
  }
  return std::nullopt;
}

}  // namespace merix
