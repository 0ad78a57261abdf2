// Icons: pictures behind HICON handles. A program's icon resources (what its resource script would
// hold) are registered by id at start; .ico files load from disk (32-bit and PNG entries).
#pragma once

#include <win/display.h>
#include <win/gdi.h>
#include <win/input.h>
#include <win/types.h>

#include <string>

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;
constexpr UINT DI_NORMAL = 0x0003;
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

// A resource id or, with LR_LOADFROMFILE, a file path; the picture is scaled to cx x cy when both
// are given (the closest entry of the file is taken). Null when there is no such icon.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
// Draws the icon blended over the DC's pixels, scaled to cx x cy (0: its own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background, UINT flags);

namespace win {

// Registers the picture of an icon resource; LoadIconW(instance, MAKEINTRESOURCEW(id)) finds it.
void SetIconResource(UINT id, const Image& picture);
HICON CreateIconFromImage(const Image& picture);
Image GetIconImage(HICON icon);
// Reads the largest usable entry of an .ico file; empty when it cannot be read.
Image ReadIcoFile(const std::wstring& path, int wantWidth = 0, int wantHeight = 0);

}  // namespace win
