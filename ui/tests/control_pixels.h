#pragma once
// Reading a control's painting back: a canvas, its pixels, and a strip of solid cells.
#include <gdiplus/graphics.h>
#include <ui/canvas.h>

#include <initializer_list>
#include <memory>

inline Gdiplus::ARGB PixelAt(const UICanvas& canvas, int x, int y) {
  Gdiplus::Color color;
  canvas.GetBitmap()->GetPixel(x, y, &color);
  return color.GetValue();
}

// Cells of cellWidth x height side by side, each one solid colour.
inline Gdiplus::Bitmap* SolidStrip(int cellWidth, int height, std::initializer_list<Gdiplus::ARGB> colors) {
  auto* strip = new Gdiplus::Bitmap(cellWidth * static_cast<int>(colors.size()), height);
  Gdiplus::Graphics g(strip);
  int x = 0;
  for (Gdiplus::ARGB color : colors) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    g.FillRectangle(&brush, x, 0, cellWidth, height);
    x += cellWidth;
  }
  return strip;
}

// The darkest red channel in the rectangle, 256 when every pixel is untouched (transparent).
inline int DarkestRed(const UICanvas& canvas, int x0, int y0, int x1, int y1) {
  int darkest = 256;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Gdiplus::ARGB p = PixelAt(canvas, x, y);
      if (p >> 24) darkest = std::min(darkest, static_cast<int>((p >> 16) & 0xff));
    }
  return darkest;
}
