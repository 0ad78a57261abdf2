/*
 * Helpers for centring a rectangle, moving Unicode text through the clipboard and finding a
 * notification area icon on the screen. The icon lookup walks the shell's window tree to a
 * toolbar, then compares a screen point with each button's rectangle.
 */
#include <ui/window_utils.h>
#include <win/thread.h>
#include <win/toolbar.h>
#include <win/user.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

RECT CenterRect(int outerX, int outerY, int outerWidth, int outerHeight, int width, int height) {
  const int x = outerX + (outerWidth - width) / 2, y = outerY + (outerHeight - height) / 2;
  return RECT{x, y, x + width, y + height};
}

HGLOBAL CopyTextToGlobal(int length, const wchar_t* text) {
  // The length counts the terminator, so "Hello" needs 6, and -1 means measure it here; null text
  // then gives a lone terminator. For lengths above 1 the text must hold at least length - 1
  // characters.
  if (length == -1) length = text ? static_cast<int>(std::wcslen(text)) + 1 : 1;
  if (length < 1) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(length) * sizeof(wchar_t));
  if (!block) return nullptr;
  auto* out = static_cast<wchar_t*>(GlobalLock(block));
  if (length > 1) std::memcpy(out, text, static_cast<size_t>(length - 1) * sizeof(wchar_t));
  out[length - 1] = L'\0';
  GlobalUnlock(block);
  return block;
}

bool WriteClipboardText(HWND owner, const std::wstring& text) {
  if (!owner || !::OpenClipboard(owner)) return false;
  ::EmptyClipboard();
  ::SetClipboardData(CF_UNICODETEXT, CopyTextToGlobal(-1, text.c_str()));
  ::CloseClipboard();
  return true;
}

std::optional<std::wstring> ReadClipboardText(HWND owner) {
  if (!owner || !::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(owner)) return std::nullopt;
  std::optional<std::wstring> text;
  const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (const auto* chars = data ? static_cast<const wchar_t*>(::GlobalLock(data)) : nullptr) {
    const size_t room = ::GlobalSize(data) / sizeof(wchar_t);
    // GlobalSize can exceed the size asked for at allocation, so the text ends at the first
    // terminator. A block without one is read to its end and no further.
    text.emplace(chars, std::find(chars, chars + room, L'\0'));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

HWND FindTrayToolbarWindow() {
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  HWND notify = tray ? FindWindowExW(tray, nullptr, L"TrayNotifyWnd", nullptr) : nullptr;
  if (!notify) return nullptr;
  // The pager is optional: without it the toolbar is looked for directly under the notification
  // window.
  HWND pager = FindWindowExW(notify, nullptr, L"SysPager", nullptr);
  return FindWindowExW(pager ? pager : notify, nullptr, L"ToolbarWindow32", nullptr);
}

// The toolbar answers into memory of its own process; here every window lives in this process,
// so a toolbar owned by another one cannot be asked.
bool FindTrayButtonRect(HWND toolbar, POINT point, RECT* rect) {
  DWORD process = 0;
  if (!GetWindowThreadProcessId(toolbar, &process) || process != GetCurrentProcessId()) return false;
  const LRESULT count = SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    RECT item{};
    if (!SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    // The two corners go from toolbar to screen coordinates, so point must be a screen position
    // too.
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&item), 2);
    if (PtInRect(&item, point)) {
      *rect = item;
      return true;
    }
  }
  return false;
}

RECT GetTrayIconRect(POINT point) {
  RECT rect{};
  // Without a match the rectangle stays all zero, which is how callers learn that nothing was
  // found.
  if (HWND toolbar = FindTrayToolbarWindow()) FindTrayButtonRect(toolbar, point, &rect);
  return rect;
}
