/*
 * Reads single pixels as ARGB values; alpha is the top byte, which AlphaOf shifts down.
 */
#pragma once
// Reading drawn pixels back in tests.
#include <gdiplus/image.h>

inline Gdiplus::ARGB PixelOf(const Gdiplus::Image& image, int x, int y) {
  Gdiplus::Color c;
  image.GetPixel(x, y, &c);
  return c.GetValue();
}

inline int AlphaOf(const Gdiplus::Image& image, int x, int y) { return static_cast<int>(PixelOf(image, x, y) >> 24); }
