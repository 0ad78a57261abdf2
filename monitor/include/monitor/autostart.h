// "开机自动启动": the desktop's own autostart entry, an XDG autostart file
// "$XDG_CONFIG_HOME/autostart/qdmonitor.desktop" (~/.config when the variable is unset).
#pragma once

#include <string>

std::string AutoStartEntryPath();
// true when our entry exists and starts this very program.
bool IsAutoStart(const std::wstring& programPath);
// Writes the entry for the program, or deletes it; false (logged) when that fails.
bool SetAutoStart(bool on, const std::wstring& programPath);
