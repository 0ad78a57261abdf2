// Window classes: registered per process, looked up without regard to case.
#include "window_state.h"

#include <win/error.h>

using namespace win::detail;

namespace {

// Keeps the process's table of window classes, keyed by lower-case name and guarded by the state
// lock. Both registration calls turn their record into a WindowClass and pass it to Register,
// while lookups hand out shared references to the stored entry. The instance handle is stored but
// does not separate classes of the same name.
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;

// Raised before use, so the first class gets 0xC101. Changed only under the state lock.
ATOM g_nextAtom = 0xC100;

ATOM Register(std::shared_ptr<WindowClass> cls) {
  if (cls->name.empty() || !cls->proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  // emplace never replaces: after "Edit", registering "EDIT" fails and the first procedure stays.
  // Testing and inserting in one locked step lets only one of two racing threads win.
  if (!s.classes.emplace(LowerCase(cls->name), cls).second) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  return ++g_nextAtom;
}

}  // namespace

namespace win::detail {

// Takes the state lock, so the caller must not hold it. The shared pointer keeps the class alive
// even if it is unregistered meanwhile.
std::shared_ptr<WindowClass> LookupClass(LPCWSTR name) {
  if (!name) return nullptr;
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.classes.find(LowerCase(name));
  return it == s.classes.end() ? nullptr : it->second;
}

}  // namespace win::detail

ATOM RegisterClassExW(const WNDCLASSEXW* c) {
  if (!c || !c->lpszClassName) return 0;
  return Register(std::make_shared<WindowClass>(WindowClass{c->lpszClassName, c->style, c->lpfnWndProc, c->hInstance,
                                                            c->hIcon, c->hIconSm, c->hCursor, c->hbrBackground}));
}

ATOM RegisterClassW(const WNDCLASSW* c) {
  if (!c || !c->lpszClassName) return 0;
  return Register(std::make_shared<WindowClass>(WindowClass{c->lpszClassName, c->style, c->lpfnWndProc, c->hInstance,
                                                            c->hIcon, nullptr, c->hCursor, c->hbrBackground}));
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  if (!name) return FALSE;
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.classes.erase(LowerCase(name))) return TRUE;
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* out) {
  auto cls = LookupClass(name);
  if (!cls || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSEXW{sizeof(WNDCLASSEXW), cls->style,  cls->proc,       0,       0,    cls->instance,
                     cls->icon,           cls->cursor, cls->background, nullptr, name, cls->iconSmall};
  return TRUE;
}
