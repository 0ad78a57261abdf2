// The clipboard: Unicode text (wchar_t characters, zero-terminated) in a global block. With the
// GTK display it is the desktop's clipboard; headless it lives in the process.
#pragma once

#include <win/global_memory.h>
#include <win/types.h>

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// Fails while another window holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block stays the clipboard's; valid until the clipboard is closed.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
