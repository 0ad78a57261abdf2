// Pieces the console's list controls draw and scroll alike.
#pragma once

class UICanvas;
class UIVScroll;

// The lists' colours (ARGB): header title pressed and hovered, text, the highlighted row, disabled
// text and the line under each row.
inline constexpr unsigned kPressedTitle = 0xffffe4e7, kHoverTitle = 0xff00b749, kBlack = 0xff000000;
inline constexpr unsigned kHighlight = 0xffc1e3ff, kHighlightText = 0xff333333, kDisabledText = 0xffa9a9a9;
inline constexpr unsigned kSeparator = 0xffd5dbd3;

// GDI+'s dash-dot-dot pattern at width 1, the line under every row.
void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y);
// Gives the scroll bar the rows' height and the visible height; a position past the new end
// moves back to it.
void UpdateListScroll(UIVScroll* scroll, int content, int viewport);
// The row under a list point (rows scrolled up by the position, below the header), or -1.
int ListRowAt(int y, int position, int rows, int rowHeight, int headerHeight);
