#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>

#include <win/error.h>
#include <win/sync.h>

#include "kernel_object.h"
#include "runtime_name.h"

namespace {

class Mutex : public win_internal::KernelObject {
 public:
  Mutex() = default;
  Mutex(int lockFile, std::string path) : m_lockFile(lockFile), m_path(std::move(path)) {}
  ~Mutex() override {
    if (m_lockFile < 0) return;
    // The name goes with its last holder, as a Windows name does; removed before the hold ends, so
    // that a process taking it meanwhile finds its file no longer the name's. A forked child that
    // ends never removes its parent's.
    if (getpid() == m_holder) unlink(m_path.c_str());
    close(m_lockFile);
  }
  bool IsSignalled(DWORD me) const override { return m_owner == 0 || m_owner == me; }
  void Acquire(DWORD me) override {
    m_owner = me;
    ++m_depth;
  }
  bool Release(DWORD me) {
    if (m_owner != me) return false;
    if (--m_depth == 0) {
      m_owner = 0;
      NotifyWaiters();
    }
    return true;
  }

 private:
  int m_lockFile = -1;
  std::string m_path;
  const pid_t m_holder = getpid();
  DWORD m_owner = 0;
  DWORD m_depth = 0;
};

struct NamedMutexes {
  std::mutex mutex;
  std::map<std::wstring, std::weak_ptr<Mutex>> byName;
};

NamedMutexes& Named() {
  static auto* named = new NamedMutexes;
  return *named;
}

// A file locked just as its holder removed it is tried again this often at most.
constexpr int kMostHoldTries = 8;

// Opens and locks the name's file at path; *heldElsewhere tells whether another process holds it.
int HoldNameAcrossProcesses(const std::string& path, bool* heldElsewhere) {
  *heldElsewhere = false;
  for (int i = 0; i < kMostHoldTries; ++i) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *heldElsewhere = true;
      close(fd);
      return -1;
    }
    struct stat held = {};
    struct stat named = {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    close(fd);  // its last holder removed it as it let go
  }
  return -1;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  const DWORD me = win_internal::CurrentThreadId();
  std::shared_ptr<Mutex> mutex;
  bool existed = false;
  if (name && *name) {
    NamedMutexes& named = Named();
    std::lock_guard lock(named.mutex);
    mutex = named.byName[name].lock();
    existed = mutex != nullptr;
    if (!mutex) {
      bool heldElsewhere = false;
      std::string path = win_internal::RuntimeObjectPath(name, ".mutex");
      const int lockFile = HoldNameAcrossProcesses(path, &heldElsewhere);
      mutex = lockFile >= 0 ? std::make_shared<Mutex>(lockFile, std::move(path)) : std::make_shared<Mutex>();
      existed = heldElsewhere;
      named.byName[name] = mutex;
    }
  } else {
    mutex = std::make_shared<Mutex>();
  }
  if (initialOwner && !existed) {
    std::lock_guard lock(win_internal::SyncMutex());
    mutex->Acquire(me);
  }
  HANDLE handle = win_internal::InsertHandle(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = win_internal::LookupHandleAs<Mutex>(handle);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(win_internal::SyncMutex());
  if (!mutex->Release(win_internal::CurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
