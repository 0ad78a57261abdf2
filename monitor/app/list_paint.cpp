/*
 * Fills one-pixel-high rectangles every 8 pixels, clipped at x2: from 0 to 10 the last dash is 2
 * long.
 */
#include "list_paint.h"

#include <ui/canvas.h>

#include <algorithm>

void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y) {
  constexpr int kPattern[][2] = {{0, 3}, {4, 1}, {6, 1}};
  for (int start = x1; start < x2; start += 8)
    for (const auto& [offset, length] : kPattern)
      if (start + offset < x2) canvas.FillRect(color, start + offset, y, std::min(length, x2 - start - offset), 1);
}
