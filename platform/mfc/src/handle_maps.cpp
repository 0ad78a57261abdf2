// Which object belongs to which window: the permanent map (objects that made or attached their
// window) and, per thread, the temporary objects FromHandle makes for the others.
#include <mfc/wnd.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<HWND, CWnd*>& Permanent() {
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;

}  // namespace

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  auto& temp = t_temporary[hwnd];
  if (!temp) {
    temp = std::make_unique<CWnd>();
    temp->m_hWnd = hwnd;
  }
  return temp.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd) return FALSE;
  std::lock_guard<std::mutex> hold(g_lock);
  if (!Permanent().emplace(hwnd, this).second) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  const HWND hwnd = m_hWnd;
  if (hwnd) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Permanent().find(hwnd);
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return hwnd;
}

void AfxDeleteTempMap() {
  for (auto& [hwnd, wnd] : t_temporary) wnd->m_hWnd = nullptr;  // a temporary never owns its window
  t_temporary.clear();
}
