// Pieces the console's list controls draw and scroll alike.
#pragma once

class UICanvas;
class UIVScroll;

// GDI+'s dash-dot-dot pattern at width 1, the line under every row.
void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y);
// Gives the scroll bar the rows' height and the visible height; a position past the new end
// moves back to it.
void UpdateListScroll(UIVScroll* scroll, int content, int viewport);
// The row under a list point (rows scrolled up by the position, below the header), or -1.
int ListRowAt(int y, int position, int rows, int rowHeight, int headerHeight);
