// Pieces the console's list controls draw and scroll alike.
#pragma once

class UICanvas;
class UIVScroll;

// GDI+'s dash-dot-dot pattern at width 1, the line under every row.
void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y);
// Gives the scroll bar the rows' height and the visible height; a position past the new end
// moves back to it.
void UpdateListScroll(UIVScroll* scroll, int content, int viewport);
