/*
 * Reads zip packages from memory through libzip, whose archive pointer serves as the opaque
 * handle. Callers open, find an item's index and size, extract into a buffer of that size, then
 * close.
 */
#include <merix/archive.h>

#include <glib.h>
#include <zip.h>

#include <cstring>
#include <string>

namespace {

std::string NameToUtf8(const wchar_t* name) {
  // -1 means the name ends at its zero; a failed conversion gives an empty name.
  gchar* utf8 = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(name), -1, nullptr, nullptr, nullptr);
  std::string result = utf8 ? utf8 : "";
  g_free(utf8);
  return result;
}

zip_t* Zip(HARCHIVE archive) { return static_cast<zip_t*>(archive); }

}  // namespace

HARCHIVE AfxArchiveOpen(const void* bytes, std::size_t length, int mode) {
  if (mode != AFX_ARCHIVE_MEMORY || !bytes || length == 0) return nullptr;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the bytes with the caller: libzip reads them in place and does not free them.
  zip_source_t* source = zip_source_buffer_create(bytes, length, 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  // A successful open takes over the source; after a failed one it must be freed here.
  if (!zip && source) zip_source_free(source);
  zip_error_fini(&error);
  return zip;
}

int AfxArchiveFind(HARCHIVE archive, const wchar_t* name, int flags, int* index, AfxArchiveEntry* entry) {
  if (!archive || !name || !*name) return -1;
  zip_flags_t how = flags == AFX_ARCHIVE_CASE_SENSITIVE ? 0 : ZIP_FL_NOCASE;
  zip_int64_t found = zip_name_locate(Zip(archive), NameToUtf8(name).c_str(), how);
  zip_stat_t stat;
  if (found < 0 || zip_stat_index(Zip(archive), static_cast<zip_uint64_t>(found), 0, &stat) != 0) return -1;
  if (index) *index = static_cast<int>(found);
  if (entry) {
    entry->index = static_cast<std::uint32_t>(found);
    entry->size = static_cast<std::uint32_t>(stat.size);
  }
  return 0;
}

int AfxArchiveExtract(HARCHIVE archive, int index, void* buffer, std::size_t size, int mode) {
  if (!archive || !buffer || index < 0 || mode != AFX_ARCHIVE_MEMORY) return -1;
  zip_file_t* file = zip_fopen_index(Zip(archive), static_cast<zip_uint64_t>(index), 0);
  if (!file) return -1;
  zip_int64_t read = zip_fread(file, buffer, size);
  zip_fclose(file);
  // An item shorter than the buffer fails: 12 bytes read into 20 return -1.
  return read == static_cast<zip_int64_t>(size) ? 0 : -1;
}

void AfxArchiveClose(HARCHIVE archive) {
  // Discarding closes the archive without writing anything.
  if (archive) zip_discard(Zip(archive));
}
