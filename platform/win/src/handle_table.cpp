/*
 * Maps HANDLE values to shared kernel objects for the whole process. Inserting stores a reference
 * under a fresh value, lookup hands out another reference, and closing drops the table's own, so
 * an object lives on while a caller still uses it. The table has its own mutex, separate from the
 * SyncMutex that guards object state.
 */
#include <unordered_map>

#include <win/error.h>
#include <win/sync.h>

#include "kernel_object.h"

namespace win_internal {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Values run 0x100, 0x104, 0x108 and so on, so a fresh handle is not null.
  uintptr_t next = 0x100;
};

// Never destroyed: detached threads may still close handles while the process exits.
HandleTable& Table() {
  static auto* table = new HandleTable;
  return *table;
}

}  // namespace

std::mutex& SyncMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  const uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return nullptr;
  return it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> last;  // released outside the table's lock
  // Declared after last, the lock is released before last is destroyed, so an object's destructor
  // does not run under the table's mutex.
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  last = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace win_internal

BOOL CloseHandle(HANDLE handle) {
  if (!win_internal::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
