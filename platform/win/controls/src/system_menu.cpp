// Each window's system menu, kept as a list of items; a command appended here reaches the
// window as WM_SYSCOMMAND with its id.
#include <win/common_dialogs.h>

#include <map>
#include <memory>
#include <mutex>

struct HMENU__ {
  std::vector<win::MenuItem> items;
};

namespace {

std::mutex g_menusLock;
std::map<HWND, std::unique_ptr<HMENU__>>& Menus() {
  static auto* menus = new std::map<HWND, std::unique_ptr<HMENU__>>;
  return *menus;
}

}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  std::lock_guard<std::mutex> hold(g_menusLock);
  auto& menu = Menus()[hwnd];
  if (!menu || revert) menu = std::make_unique<HMENU__>();
  return revert ? nullptr : menu.get();
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  if (!menu) return FALSE;
  std::lock_guard<std::mutex> hold(g_menusLock);
  menu->items.push_back(flags & MF_SEPARATOR ? win::MenuItem{0, L""} : win::MenuItem{id, text ? text : L""});
  return TRUE;
}

namespace win {

std::vector<MenuItem> GetMenuItems(HMENU menu) {
  std::lock_guard<std::mutex> hold(g_menusLock);
  return menu ? menu->items : std::vector<MenuItem>{};
}

}  // namespace win
