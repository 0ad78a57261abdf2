// The framework's window procedure, the creation hook that binds objects to new windows, and
// the framework's window classes.
#include "wnd_internal.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

thread_local CWnd* t_creating = nullptr;
thread_local HHOOK t_hook = nullptr;
// A handler that sends another message nests here, and the outer one is current again once the
// inner returns.
thread_local std::vector<MSG> t_current;  // the messages being handled, innermost last

}  // namespace

LRESULT AfxCreateHook(int code, WPARAM wParam, LPARAM) {
  if (code != HCBT_CREATEWND || !t_creating) return 0;
  // Cleared at once, so that windows created while this one is being set up are not bound to the
  // same object.
  CWnd* wnd = std::exchange(t_creating, nullptr);
  const HWND hwnd = reinterpret_cast<HWND>(wParam);
  wnd->Attach(hwnd);
  const auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  // Windows of system classes bring their own procedure, which is saved for DefWindowProc. Saving
  // AfxWndProc itself would make default handling call itself endlessly.
  if (own != &AfxWndProc) {
    wnd->m_pfnSuper = own;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  }
  return 0;
}

void AfxBeginCreate(CWnd* wnd) {
  // Installed once per thread and kept; with t_creating null it does nothing.
  if (!t_hook) t_hook = SetWindowsHookExW(WH_CBT, &AfxCreateHook, nullptr, 0);
  t_creating = wnd;
}

void AfxEndCreate() { t_creating = nullptr; }

// The pointer holds only until the next message is pushed, which may move the vector's contents.
const MSG* AfxCurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  t_current.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  // The object may be deleted during this call, so only locals are used after it.
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  t_current.pop_back();
  return result;
}

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex lock;
  static std::map<std::wstring, std::wstring> names;
  // Equal arguments give an equal name and share one class: style 8 with three nulls is
  // "Afx:8:0:0:0".
  const std::wstring name = L"Afx:" + std::to_wstring(classStyle) + L":" +
                            std::to_wstring(reinterpret_cast<uintptr_t>(cursor)) + L":" +
                            std::to_wstring(reinterpret_cast<uintptr_t>(background)) + L":" +
                            std::to_wstring(reinterpret_cast<uintptr_t>(icon));
  std::lock_guard<std::mutex> hold(lock);
  auto [it, added] = names.emplace(name, name);
  if (added) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = classStyle;
    cls.lpfnWndProc = &AfxWndProc;
    cls.hCursor = cursor;
    cls.hbrBackground = background;
    cls.hIcon = icon;
    cls.lpszClassName = it->second.c_str();
    RegisterClassExW(&cls);
  }
  // Map entries do not move when others are added, so the returned name stays valid.
  return it->second.c_str();
}
