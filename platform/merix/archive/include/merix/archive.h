#pragma once
// Packages (zip files) opened from bytes in memory: find an item by name, unpack it.
#include <cstddef>
#include <cstdint>

// Filled by AfxArchiveFind; callers zero it first.
struct AfxArchiveEntry {
  std::uint32_t index;
  std::uint8_t reserved[552];
  std::uint32_t size;  // unpacked size in bytes
};
static_assert(sizeof(AfxArchiveEntry) == 560, "the entry record is 560 bytes");

using HARCHIVE = void*;

// The only mode: open from (or unpack into) memory.
constexpr int AFX_ARCHIVE_MEMORY = 3;
// Find flag: compare names exactly; any other flag ignores case.
constexpr int AFX_ARCHIVE_CASE_SENSITIVE = 1;

// The bytes must stay valid while the archive is open. 0 on failure.
HARCHIVE AfxArchiveOpen(const void* bytes, std::size_t length, int mode);
// 0 when the item exists (index and entry filled), nonzero otherwise.
int AfxArchiveFind(HARCHIVE archive, const wchar_t* name, int flags, int* index, AfxArchiveEntry* entry);
// 0 when exactly `size` unpacked bytes were written into the buffer.
int AfxArchiveExtract(HARCHIVE archive, int index, void* buffer, std::size_t size, int mode);
void AfxArchiveClose(HARCHIVE archive);
