// The console's windows in a bench: the headless display, the skin of the program's folder, and
// the messages the windows post to themselves.
#pragma once

#include <ui/skin.h>
#include <win/display.h>
#include <win/user.h>

// False when the skin cannot be loaded.
inline bool StartHeadlessWindows() {
  win::UseDisplay(win::DisplayKind::Headless);
  return GetSkinArchive().Load();
}

inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
