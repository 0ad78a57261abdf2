// The notification-area icon. With the GTK display it is a status icon of the desktop's tray;
// headless, the icons are kept for inspection. Mouse actions on an icon are posted to its window
// as the callback message, wParam the icon id, lParam the mouse message (WM_LBUTTONUP,
// WM_RBUTTONDOWN, ...).
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

constexpr DWORD NIM_ADD = 0x00000000;
constexpr DWORD NIM_MODIFY = 0x00000001;
constexpr DWORD NIM_DELETE = 0x00000002;
constexpr UINT NIF_MESSAGE = 0x00000001;
constexpr UINT NIF_ICON = 0x00000002;
constexpr UINT NIF_TIP = 0x00000004;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uTimeout;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
typedef NOTIFYICONDATAW* PNOTIFYICONDATAW;

// FALSE when adding an icon that exists, or changing or deleting one that does not.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

namespace win {

struct TrayIcon {
  HWND hwnd;
  UINT id;
  UINT callbackMessage;
  HICON icon;
  std::wstring tip;
};
std::vector<TrayIcon> GetTrayIcons();
// A mouse action on an icon, as the desktop would report it.
bool InjectTrayEvent(HWND hwnd, UINT id, UINT mouseMessage);

}  // namespace win
