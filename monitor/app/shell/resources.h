// The program's resources: the navigation layout (compiled in), the icons 128, 129, 134 and 135
// and the alert's bitmap 137 (drawn into the skin package as "res/...").
#pragma once

#include <win/gdi.h>

#include <string>

constexpr int IDR_NAVIBAR = 132;
constexpr int IDI_MAIN = 128, IDI_SMALL = 129, IDI_LINK_UP = 134, IDI_LINK_DOWN = 135;
constexpr int IDB_ALERT_SKIN = 137;

// The bytes of a FILE resource; empty when the program has none of that number.
std::string FindFileResource(int id);
// Registers the icon resources from the skin package; false when one is missing.
bool LoadProgramIcons();
// A new 32-bit bitmap of the resource, or null.
HBITMAP LoadBitmapResource(int id);
