// A database file SQLite cannot read is kept beside its place under a new name, so that the
// service can start with a fresh one and the damaged data stays for whoever wants to look at it.
#pragma once

#include <filesystem>
#include <optional>

namespace merix {

// Renames the file to "<name>.damaged-<yyyymmdd-hhmmss>" (local time; "-2", "-3", ... added when
// that name is taken), together with its journal files, which would otherwise be replayed into
// the fresh database. The new path, or nothing when the file could not be moved.
std::optional<std::filesystem::path> SetDamagedFileAside(const std::filesystem::path& file);

}  // namespace merix
