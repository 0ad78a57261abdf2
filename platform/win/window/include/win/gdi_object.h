// What a drawing library needs to draw into GDI objects: the pixels of a bitmap or of the
// bitmap selected into a DC, and a DC's text state and clip. Pixels are 32 bits, bytes
// B G R A, alpha pre-multiplied (Cairo's ARGB32 on a little-endian machine).
#pragma once

#include <win/gdi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win {

struct PixelBuffer {
  uint8_t* bits = nullptr;  // first byte of the top row
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  // bytes from one row to the next one down; negative for bottom-up DIBs
};

bool GetBitmapPixels(HBITMAP bitmap, PixelBuffer* out);
// The bitmap selected into the DC (a window DC: the window's surface).
bool GetDcPixels(HDC dc, PixelBuffer* out);

struct DcTextState {
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  LOGFONTW font{};  // the selected font, or the stock GUI font
};
bool GetDcTextState(HDC dc, DcTextState* out);

// The DC's clip as disjoint rectangles in device coordinates. False when the DC has no clip
// (everything inside the surface may be drawn).
bool GetDcClipRects(HDC dc, std::vector<RECT>* out);

}  // namespace win
