#pragma once
// Small window utilities of the toolkit: centring a rectangle, text for the clipboard, and the
// screen rectangle of a notification-area button (where the console opens its tray menu).
#include <win/global_memory.h>
#include <win/rect.h>
#include <win/types.h>

#include <optional>
#include <string>

// The rectangle of the given size centred in the outer one (integer halves).
RECT CenterRect(int outerX, int outerY, int outerWidth, int outerHeight, int width, int height);

// A moveable block for CF_UNICODETEXT: length - 1 characters of the text and a terminating zero;
// length -1 means the text's own length plus one. Null for any other length below 1.
HGLOBAL CopyTextToGlobal(int length, const wchar_t* text);

// The clipboard's text for the edits: false when the clipboard cannot be opened by the window.
bool WriteClipboardText(HWND owner, const std::wstring& text);
// Up to its terminating zero and never past its block; nothing when there is no text or the
// clipboard cannot be opened or read.
std::optional<std::wstring> ReadClipboardText(HWND owner);

// The toolbar of the notification area ("Shell_TrayWnd" / "TrayNotifyWnd" / "SysPager" when
// present / "ToolbarWindow32"), or null.
HWND FindTrayToolbarWindow();
// The screen rectangle of the toolbar's first button that contains the point; false when none does
// or the toolbar cannot be asked.
bool FindTrayButtonRect(HWND toolbar, POINT point, RECT* rect);
// That rectangle for the notification area's toolbar, or an empty one.
RECT GetTrayIconRect(POINT point);
