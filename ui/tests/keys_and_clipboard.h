#pragma once
// Typing into a headless frame and reading the clipboard, for the text controls' tests.
#include <string>

#include <ui/window_utils.h>
#include <win/clipboard.h>
#include <win/display.h>
#include <win/global_memory.h>
#include <win/input.h>

// Presses and releases the key with the modifiers held; the caller pumps the messages.
inline void InjectChord(UINT vk, bool shift, bool ctrl) {
  if (shift) win::InjectKey(VK_SHIFT, true);
  if (ctrl) win::InjectKey(VK_CONTROL, true);
  win::InjectKey(vk, true);
  win::InjectKey(vk, false);
  if (ctrl) win::InjectKey(VK_CONTROL, false);
  if (shift) win::InjectKey(VK_SHIFT, false);
}

inline bool SetClipboardText(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, CopyTextToGlobal(-1, text.c_str()));
  CloseClipboard();
  return true;
}

inline std::wstring ClipboardText() {
  if (!OpenClipboard(nullptr)) return L"<closed>";
  const HANDLE h = GetClipboardData(CF_UNICODETEXT);
  std::wstring out = h ? static_cast<const wchar_t*>(GlobalLock(h)) : L"<none>";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  return out;
}
