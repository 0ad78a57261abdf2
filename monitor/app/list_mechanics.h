// What the console's lists share: the separator line, the scroll range and the row hit test.
#pragma once

class UICanvas;
class UIVScroll;

// GDI+'s dash-dot-dot pattern at width 1: a dash of 3, then two dots, each followed by a gap of 1.
void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y);

// The scroll bar takes the rows' height and the view below the header; a position beyond the
// new end comes back to it.
void UpdateListScrollRange(UIVScroll& scroll, int rows, int rowHeight, int listHeight, int headerHeight);

// The row under a list point (rows scrolled up by the position), or -1.
int ListRowAt(int y, int position, int rows, int rowHeight, int headerHeight);
