#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>

#include <win/error.h>
#include <win/sync.h>

#include "kernel_object.h"
#include "runtime_name.h"

namespace {

class Mutex : public win_internal::KernelObject {
 public:
  explicit Mutex(int lockFile = -1) : m_lockFile(lockFile) {}
  ~Mutex() override {
    if (m_lockFile >= 0) close(m_lockFile);  // ends the hold other processes see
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
  int m_lockFile;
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

// Opens and locks the name's file; *heldElsewhere tells whether another process holds it.
int HoldNameAcrossProcesses(LPCWSTR name, bool* heldElsewhere) {
  const std::string path = win_internal::RuntimeObjectPath(name, ".mutex");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  *heldElsewhere = false;
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *heldElsewhere = true;
    close(fd);
    return -1;
  }
  return fd;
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
      mutex = std::make_shared<Mutex>(HoldNameAcrossProcesses(name, &heldElsewhere));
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
