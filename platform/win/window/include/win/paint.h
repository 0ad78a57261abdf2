// Presentation: the plain path (WM_PAINT, BeginPaint, window DCs) and the layered one
// (UpdateLayeredWindow). Each window keeps the last picture it presented (<win/display.h>).
#pragma once

#include <win/gdi.h>
#include <win/rect.h>
#include <win/types.h>

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;

constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);  // null: the whole client area
BOOL ValidateRect(HWND hwnd, const RECT* rc);
BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT at once when something is invalid
BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags);

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);      // validates; the DC is clipped to the update area
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);  // presents the window's surface

// A DC on the window's surface (the window's size). Releasing it presents the surface.
// Null window: a DC on the screen, which here is a 1 x 1 scratch surface.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// With DCX_INTERSECTRGN the DC is clipped to the region (a copy), and releasing it presents only
// the region's bounds; other flags give GetDC's DC.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);

// Takes the pixels (size, from the source DC at the source point) as the window's picture with
// their per-pixel alpha; moves or resizes the window first when a position or size is given.
// Only AC_SRC_OVER with AC_SRC_ALPHA or a constant alpha is understood.
BOOL UpdateLayeredWindow(HWND hwnd, HDC screenDc, POINT* dstPos, SIZE* size, HDC srcDc, POINT* srcPos,
                         COLORREF colorKey, BLENDFUNCTION* blend, DWORD flags);

// The same, where prcDirty (window coordinates; null: all of it) names the only part of the
// picture that changed: the rest of the last picture stays.
struct UPDATELAYEREDWINDOWINFO {
  DWORD cbSize;
  HDC hdcDst;
  const POINT* pptDst;
  const SIZE* psize;
  HDC hdcSrc;
  const POINT* pptSrc;
  COLORREF crKey;
  const BLENDFUNCTION* pblend;
  DWORD dwFlags;
  const RECT* prcDirty;
};
BOOL UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* info);
