/*
 * Draws the line under list rows and does the scroll arithmetic the list controls share. A list
 * passes in its heights and scroll position, and nothing is kept here between calls.
 */
#include "common/list_support.h"

#include <ui/canvas.h>
#include <ui/scroll_bar.h>

#include <algorithm>

void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y) {
  // A dash of 3, then two dots, each followed by a gap of 1.
  constexpr int kPattern[][2] = {{0, 3}, {4, 1}, {6, 1}};
  // The pattern repeats every 8 pixels, and the last piece is cut so that nothing is drawn at or
  // past x2.
  for (int start = x1; start < x2; start += 8)
    for (const auto& [offset, length] : kPattern)
      if (start + offset < x2) canvas.FillRect(color, start + offset, y, std::min(length, x2 - start - offset), 1);
}

void UpdateListScroll(UIVScroll* scroll, int content, int viewport) {
  if (!scroll) return;
  if (content == scroll->GetContentHeight() && viewport == scroll->GetPageHeight()) return;
  scroll->SetRange(std::max(content, 1), viewport);
  if (content - viewport < scroll->GetPosition()) {
    scroll->SetPosition(std::max(content - viewport, 0));
    scroll->Invalidate();
  }
  scroll->UpdateThumb();
}

int ListRowAt(int y, int position, int rows, int rowHeight, int headerHeight) {
  // With position 30, y 40, a header of 20 and rows of 24, the offset is 50 and the row is 2.
  const int offset = position + y - headerHeight;
  if (offset < 0) return -1;
  const int row = offset / rowHeight;
  return row < rows ? row : -1;
}
