// Named values kept with a window, such as the object behind a plain window's procedure.
#include "window_state.h"

#include <win/error.h>

using namespace win::detail;

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value) {
  auto w = LookupWindow(hwnd);
  if (!w || !name) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(S().lock);
  // Replaces an earlier value of the same name. Names are compared exactly, including case.
  w->props[name] = value;
  return TRUE;
}

// Null can mean no window, no such name, or a stored null value; no error code tells them apart.
HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  auto w = LookupWindow(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard<std::mutex> hold(S().lock);
  auto found = w->props.find(name);
  return found == w->props.end() ? nullptr : found->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  auto w = LookupWindow(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard<std::mutex> hold(S().lock);
  auto found = w->props.find(name);
  if (found == w->props.end()) return nullptr;
  // Read before the erase, which invalidates the iterator. The caller gets the value back.
  HANDLE value = found->second;
  w->props.erase(found);
  return value;
}
