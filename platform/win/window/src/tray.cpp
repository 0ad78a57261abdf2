// Notification-area icons: kept here, shown by the display.
#include "display_backend.h"
#include "window_state.h"

#include <win/icon.h>
#include <win/shell.h>

#include <algorithm>
#include <mutex>

using namespace win::detail;

namespace {

// Guards the icon list. It is not recursive, so it is released before the display is told or a
// message is posted.
std::mutex g_iconsLock;
std::vector<win::TrayIcon>& Icons() {
  // Allocated and not deleted, so the list stays usable while other static objects are being
  // destroyed.
  static auto* icons = new std::vector<win::TrayIcon>;
  return *icons;
}

// Only the fields named in uFlags change; the others keep their values, which lets NIM_MODIFY
// replace the tip alone. The tip's length is bounded by its array, so a missing terminator does no
// harm.
void Apply(win::TrayIcon& icon, const NOTIFYICONDATAW& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
  if (data.uFlags & NIF_TIP) icon.tip.assign(data.szTip, wcsnlen(data.szTip, std::size(data.szTip)));
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (!data) return FALSE;
  win::TrayIcon shown{};
  bool removed = false;
  {
    std::lock_guard<std::mutex> hold(g_iconsLock);
    auto& icons = Icons();
    // An icon is known by its window and id together; the same id may be used by different
    // windows.
    auto it = std::find_if(icons.begin(), icons.end(),
                           [&](const win::TrayIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
    switch (message) {
      case NIM_ADD:
        // Adding an existing icon fails rather than updating it, as does adding one for a window
        // that does not exist.
        if (it != icons.end() || !IsWindow(data->hWnd)) return FALSE;
        icons.push_back(win::TrayIcon{data->hWnd, data->uID, 0, nullptr, L""});
        it = icons.end() - 1;
        Apply(*it, *data);
        shown = *it;
        break;
      case NIM_MODIFY:
        if (it == icons.end()) return FALSE;
        Apply(*it, *data);
        shown = *it;
        break;
      case NIM_DELETE:
        if (it == icons.end()) return FALSE;
        // Copied before erase, which invalidates the iterator; the display still needs to know
        // which icon went.
        shown = *it;
        icons.erase(it);
        removed = true;
        break;
      default:
        return FALSE;
    }
  }
  // Works on the copy after the lock is gone, so the display can call GetTrayIcons from here
  // without deadlock.
  TheDisplay().TrayChanged(shown, std::make_shared<const win::Image>(win::GetIconImage(shown.icon)), removed);
  return TRUE;
}

namespace win {

std::vector<TrayIcon> GetTrayIcons() {
  std::lock_guard<std::mutex> hold(g_iconsLock);
  return Icons();
}

bool InjectTrayEvent(HWND hwnd, UINT id, UINT mouseMessage) {
  // Stays 0 when the icon is unknown or has set no callback message; nothing is posted then and
  // the result is false.
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> hold(g_iconsLock);
    for (const TrayIcon& i : Icons())
      if (i.hwnd == hwnd && i.id == id) callback = i.callbackMessage;
  }
  // The window gets the icon's id in wParam and the mouse message in lParam.
  return callback && PostMessageW(hwnd, callback, id, static_cast<LPARAM>(mouseMessage));
}

}  // namespace win
