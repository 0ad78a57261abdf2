#include <win/hooks.h>

#include <win/thread.h>

#include <algorithm>
#include <vector>

namespace {

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
};

thread_local std::vector<Hook> t_hooks;  // most recent first
uintptr_t g_nextHook = 0x100;

}  // namespace

namespace win::detail {

// Runs the thread's WH_CBT hooks for a window that has just been made.
void RunCreateHooks(HWND hwnd, CBT_CREATEWNDW* info) {
  const std::vector<Hook> hooks = t_hooks;
  for (const Hook& h : hooks) h.proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(info));
}

}  // namespace win::detail

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (kind != WH_CBT || !proc || (threadId != 0 && threadId != GetCurrentThreadId())) return nullptr;
  HHOOK handle = reinterpret_cast<HHOOK>(__atomic_add_fetch(&g_nextHook, 4, __ATOMIC_RELAXED));
  t_hooks.insert(t_hooks.begin(), Hook{handle, proc});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  return std::erase_if(t_hooks, [&](const Hook& h) { return h.handle == hook; }) ? TRUE : FALSE;
}

// Every hook of the chain is run by the layer itself, so there is nothing further to call.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }
