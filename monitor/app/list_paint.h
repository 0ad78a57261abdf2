// Drawing shared by the console's lists.
#pragma once

class UICanvas;

// GDI+'s dash-dot-dot pattern at width 1: a dash of 3, then two dots, each followed by a gap of 1.
void DrawDashDotDotLine(UICanvas& canvas, unsigned color, int x1, int x2, int y);
