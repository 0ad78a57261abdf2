/*
 * Provides shared memory sections on top of file descriptors and mmap. An unnamed section is an
 * in-memory file, a named one a file at a path derived from its name, which other processes can
 * open. Handles own the descriptor through a Mapping, while views are tracked by address in a
 * separate table because unmapping gets only the address. A view stays valid after its handle is
 * closed, since mmap does not need the descriptor any more.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include <win/error.h>
#include <win/mapping.h>

#include "kernel_object.h"
#include "runtime_name.h"

namespace {

class Mapping : public win_internal::KernelObject {
 public:
  Mapping(int fd, std::string path, bool owner) : m_fd(fd), m_path(std::move(path)), m_owner(owner) {}
  ~Mapping() override {
    close(m_fd);
    if (m_owner && !m_path.empty()) unlink(m_path.c_str());  // the name goes with its creator
  }
  // A mapping is never signalled, so a wait on it cannot be satisfied.
  bool IsSignalled(DWORD) const override { return false; }
  int fd() const { return m_fd; }

 private:
  int m_fd;
  std::string m_path;
  bool m_owner;
};

// Keeps the length of each live view, which munmap needs.
struct Views {
  std::mutex mutex;
  std::map<const void*, size_t> sizes;
};

Views& AllViews() {
  static auto* views = new Views;
  return *views;
}

HANDLE FailNull(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name) {
  // The size comes in two halves: high 1 and low 0 make 4 GiB.
  const off_t size = static_cast<off_t>((static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow);
  if (file != INVALID_HANDLE_VALUE || size == 0) return FailNull(ERROR_INVALID_PARAMETER);
  if (!name || !*name) {
    const int fd = memfd_create("tolvane-mapping", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return win_internal::InsertHandle(std::make_shared<Mapping>(fd, std::string(), false));
  }
  const std::string path = win_internal::RuntimeObjectPath(name, ".map");
  // O_EXCL makes creation atomic, so just one process becomes the owner that later removes the
  // file; the others open the existing one.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool created = fd >= 0;
  if (!created) fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return FailNull(ERROR_ACCESS_DENIED);
  struct stat s {};
  // The file only grows: asking for 4096 bytes of an existing 8192 leaves 8192, since shrinking
  // would pull pages from under other views.
  if (fstat(fd, &s) != 0 || (s.st_size < size && ftruncate(fd, size) != 0)) {
    close(fd);
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
  HANDLE handle = win_internal::InsertHandle(std::make_shared<Mapping>(fd, path, created));
  // Success is reported either way, and the last error tells the caller whether the section
  // already existed.
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

HANDLE OpenFileMappingW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) return FailNull(ERROR_INVALID_PARAMETER);
  const int fd = open(win_internal::RuntimeObjectPath(name, ".map").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return FailNull(ERROR_FILE_NOT_FOUND);
  // The empty path and false mark this handle as a mere user, so closing it leaves the name in
  // place.
  return win_internal::InsertHandle(std::make_shared<Mapping>(fd, std::string(), false));
}

LPVOID MapViewOfFile(HANDLE handle, DWORD, DWORD offsetHigh, DWORD offsetLow, size_t bytes) {
  auto mapping = win_internal::LookupHandleAs<Mapping>(handle);
  if (!mapping) return FailNull(ERROR_INVALID_HANDLE);
  const off_t offset = static_cast<off_t>((static_cast<ULONGLONG>(offsetHigh) << 32) | offsetLow);
  struct stat s {};
  if (fstat(mapping->fd(), &s) != 0 || offset > s.st_size) return FailNull(ERROR_INVALID_PARAMETER);
  // Zero bytes means from the offset to the end of the file. The offset must be a multiple of the
  // page size, or mmap fails.
  const size_t length = bytes ? bytes : static_cast<size_t>(s.st_size - offset);
  void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, mapping->fd(), offset);
  if (view == MAP_FAILED) return FailNull(ERROR_ACCESS_DENIED);
  Views& views = AllViews();
  std::lock_guard lock(views.mutex);
  views.sizes[view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  Views& views = AllViews();
  std::lock_guard lock(views.mutex);
  auto it = views.sizes.find(view);
  if (it == views.sizes.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Unmapping and erasing share one lock: a new view that gets the same address cannot be recorded
  // until the old entry is gone.
  munmap(const_cast<void*>(view), it->second);
  views.sizes.erase(it);
  return TRUE;
}
